#include "quorrel/engine/PdfColumnText.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <type_traits>

namespace quorrel {

namespace {

/// The next line of text, without its end; false when none is left.
bool nextLine(std::string_view& text, std::string_view* line)
{
    if (text.empty())
        return false;
    const std::size_t end = text.find('\n');
    *line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return true;
}

/// The number that text begins with, up to the space after it; advances text past the space.
template <typename Number> bool readWord(std::string_view& text, Number* number, int base = 10)
{
    const char* end = text.data() + text.size();
    std::from_chars_result parsed;
    if constexpr (std::is_floating_point_v<Number>)
        parsed = std::from_chars(text.data(), end, *number);
    else
        parsed = std::from_chars(text.data(), end, *number, base);
    if (parsed.ec != std::errc() || (parsed.ptr != end && *parsed.ptr != ' '))
        return false;
    text.remove_prefix(std::size_t(parsed.ptr - text.data()) + (parsed.ptr != end ? 1 : 0));
    return true;
}

/// The moves and glyph of a line "dx dy Td <glyph> Tj"; false for any other line.
bool readGlyphLine(std::string_view line, double* dx, double* dy, uint* glyph)
{
    if (!readWord(line, dx) || !readWord(line, dy) || !line.starts_with("Td <") || !line.ends_with("> Tj"))
        return false;
    line = line.substr(4, line.size() - 8);
    const auto parsed = std::from_chars(line.data(), line.data() + line.size(), *glyph, 16);
    return !line.empty() && parsed.ec == std::errc() && parsed.ptr == line.data() + line.size();
}

/// The span's text for one text object as QPdfWriter writes it ("BT", "/Fn size Tf ... Tm",
/// then "dx dy Td <glyph> Tj" a line, "ET"), when its glyphs stand one under another and
/// each has its text; nothing otherwise (horizontal text, or any other form).
std::optional<QByteArray> columnText(std::string_view textObject,
                                     const QHash<QByteArray, PdfColumnText::GlyphText>& fonts)
{
    std::string_view line;
    if (!nextLine(textObject, &line) || line != "BT" || !nextLine(textObject, &line) ||
        !line.starts_with('/'))
        return std::nullopt;
    const std::string_view fontName = line.substr(1, line.find(' ') - 1);
    const auto font = fonts.constFind(QByteArray::fromRawData(fontName.data(), qsizetype(fontName.size())));
    if (font == fonts.constEnd())
        return std::nullopt;
    QByteArray text;
    int glyphs = 0;
    while (nextLine(textObject, &line) && line != "ET") {
        double dx = 0;
        double dy = 0;
        uint glyph = 0;
        // After the first glyph, each moves down the page (up in the text's own space).
        if (!readGlyphLine(line, &dx, &dy, &glyph) || (glyphs > 0 && !(std::abs(dy) > std::abs(dx))))
            return std::nullopt;
        const auto glyphText = font->find(glyph);
        if (glyphText == font->end())
            return std::nullopt;
        text += glyphText->second;
        ++glyphs;
    }
    if (line != "ET" || glyphs < 2 || !textObject.empty())
        return std::nullopt;
    return text;
}

/// Whether the second glyph of a text object stands under the first: the quick test that
/// passes over horizontal text, nearly all of most pages, without taking it apart.
bool secondGlyphBelowFirst(std::string_view textObject)
{
    // "BT", the font and matrix, the first glyph, then "dx dy Td <glyph> Tj".
    std::string_view line;
    for (int skipped = 0; skipped < 3; ++skipped) {
        if (!nextLine(textObject, &line))
            return false;
    }
    double dx = 0;
    double dy = 0;
    return readWord(textObject, &dx) && readWord(textObject, &dy) && std::abs(dy) > std::abs(dx);
}

} // namespace

std::optional<QByteArray> PdfColumnText::marked(const QByteArray& content,
                                                const QHash<QByteArray, GlyphText>& fonts)
{
    QByteArray result;
    result.reserve(content.size() + content.size() / 2);
    qsizetype copied = 0;
    bool changed = false;
    for (qsizetype begin = content.indexOf("BT\n"); begin >= 0; begin = content.indexOf("BT\n", begin + 1)) {
        if (begin > 0 && content[begin - 1] != '\n')
            continue;
        const qsizetype end = content.indexOf("\nET\n", begin);
        if (end < 0)
            break;
        const qsizetype after = end + 4;
        const std::string_view textObject(content.constData() + begin, std::size_t(after - begin));
        if (!secondGlyphBelowFirst(textObject)) {
            begin = end;
            continue;
        }
        if (const std::optional<QByteArray> text = columnText(textObject, fonts)) {
            result.append(content.constData() + copied, begin - copied);
            result += "/Span << /ActualText <FEFF" + *text + "> >> BDC\n";
            result.append(textObject.data(), qsizetype(textObject.size()));
            result += "EMC\n";
            copied = after;
            changed = true;
        }
        begin = end;
    }
    if (!changed)
        return std::nullopt;
    return result.append(content.constData() + copied, content.size() - copied);
}

} // namespace quorrel
