#include "quorrel/engine/PdfColumnText.h"

#include <QList>

#include <charconv>
#include <cmath>
#include <string_view>

namespace quorrel {

namespace {

/// The span's text for one text object as QPdfWriter writes it ("BT", "/Fn size Tf ... Tm",
/// then "dx dy Td <glyph> Tj" a line, "ET"), when its glyphs stand one under another and
/// each has its text; nothing otherwise (horizontal text, or any other form).
std::optional<QByteArray> columnText(const QByteArray& textObject,
                                     const QHash<QByteArray, PdfColumnText::GlyphText>& fonts)
{
    const QList<QByteArray> lines = textObject.trimmed().split('\n');
    if (lines.size() < 5 || lines.constFirst() != "BT" || lines.constLast() != "ET" ||
        !lines[1].startsWith('/'))
        return std::nullopt;
    const auto font = fonts.constFind(lines[1].mid(1, lines[1].indexOf(' ') - 1));
    if (font == fonts.constEnd())
        return std::nullopt;
    QByteArray text;
    for (qsizetype i = 2; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> words = lines[i].split(' ');
        if (words.size() != 5 || words[2] != "Td" || words[4] != "Tj" || !words[3].startsWith('<') ||
            !words[3].endsWith('>'))
            return std::nullopt;
        bool okX = false, okY = false, okGlyph = false;
        const double dx = words[0].toDouble(&okX);
        const double dy = words[1].toDouble(&okY);
        const uint glyph = words[3].mid(1, words[3].size() - 2).toUInt(&okGlyph, 16);
        // After the first glyph, each moves down the page (up in the text's own space).
        if (!okX || !okY || !okGlyph || (i > 2 && !(std::abs(dy) > std::abs(dx))))
            return std::nullopt;
        const auto glyphText = font->find(glyph);
        if (glyphText == font->end())
            return std::nullopt;
        text += glyphText->second;
    }
    return text;
}

/// Whether the second glyph of a text object stands under the first: the quick test that
/// passes over horizontal text, nearly all of most pages, without taking it apart.
bool secondGlyphBelowFirst(std::string_view textObject)
{
    // "BT", the font and matrix, the first glyph, then "dx dy Td <glyph> Tj".
    std::size_t at = 0;
    for (int line = 0; line < 3; ++line) {
        at = textObject.find('\n', at);
        if (at == std::string_view::npos)
            return false;
        ++at;
    }
    const char* end = textObject.data() + textObject.size();
    double dx = 0;
    double dy = 0;
    auto parsed = std::from_chars(textObject.data() + at, end, dx);
    if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != ' ')
        return false;
    parsed = std::from_chars(parsed.ptr + 1, end, dy);
    return parsed.ec == std::errc() && std::abs(dy) > std::abs(dx);
}

} // namespace

std::optional<QByteArray> PdfColumnText::marked(const QByteArray& content,
                                                const QHash<QByteArray, GlyphText>& fonts)
{
    QByteArray result;
    qsizetype copied = 0;
    bool changed = false;
    for (qsizetype begin = content.indexOf("BT\n"); begin >= 0; begin = content.indexOf("BT\n", begin + 1)) {
        if (begin > 0 && content[begin - 1] != '\n')
            continue;
        const qsizetype end = content.indexOf("\nET\n", begin);
        if (end < 0)
            break;
        const qsizetype after = end + 4;
        if (!secondGlyphBelowFirst(
                std::string_view(content.constData() + begin, std::size_t(after - begin)))) {
            begin = end;
            continue;
        }
        const std::optional<QByteArray> text = columnText(content.mid(begin, after - begin), fonts);
        if (text) {
            result += content.mid(copied, begin - copied);
            result += "/Span << /ActualText <FEFF" + *text + "> >> BDC\n";
            result += content.mid(begin, after - begin);
            result += "EMC\n";
            copied = after;
            changed = true;
        }
        begin = end;
    }
    if (!changed)
        return std::nullopt;
    return result + content.mid(copied);
}

} // namespace quorrel
