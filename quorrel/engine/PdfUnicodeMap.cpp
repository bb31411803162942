#include "quorrel/engine/PdfUnicodeMap.h"

#include "quorrel/engine/PdfColumnText.h"

#include <QBuffer>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace quorrel {

namespace {

/// Radicals of the CJK Radicals Supplement that common CJK fonts draw with an ideograph's glyph.
constexpr char16_t supplementRadicals[][2] = {
    {0x2E82, 0x4E5B}, {0x2E83, 0x4E5A}, {0x2E85, 0x4EBB}, {0x2E89, 0x5202}, {0x2E8B, 0x353E},
    {0x2E8E, 0x5140}, {0x2E8F, 0x5C23}, {0x2E90, 0x5C22}, {0x2E92, 0x5DF3}, {0x2E93, 0x5E7A},
    {0x2E94, 0x5F51}, {0x2E95, 0x5F50}, {0x2E96, 0x5FC4}, {0x2E98, 0x624C}, {0x2E99, 0x6535},
    {0x2E9B, 0x65E1}, {0x2E9E, 0x6B7A}, {0x2E9F, 0x6BCD}, {0x2EA0, 0x6C11}, {0x2EA1, 0x6C35},
    {0x2EA3, 0x706C}, {0x2EA4, 0x722B}, {0x2EA6, 0x4E2C}, {0x2EA8, 0x72AD}, {0x2EAB, 0x7F52},
    {0x2EAD, 0x793B}, {0x2EAF, 0x7CF9}, {0x2EB0, 0x7E9F}, {0x2EB1, 0x7F53}, {0x2EB2, 0x7F52},
    {0x2EB3, 0x34C1}, {0x2EB9, 0x8002}, {0x2EBA, 0x8080}, {0x2EBE, 0x8279}, {0x2EBF, 0x8279},
    {0x2EC2, 0x8864}, {0x2EC3, 0x8980}, {0x2EC4, 0x897F}, {0x2EC5, 0x89C1}, {0x2EC6, 0x89D2},
    {0x2EC8, 0x8BA0}, {0x2EC9, 0x8D1D}, {0x2ECB, 0x8F66}, {0x2ECC, 0x8FB6}, {0x2ECD, 0x8FB6},
    {0x2ECE, 0x8FB6}, {0x2ED0, 0x9485}, {0x2ED1, 0x9577}, {0x2ED2, 0x9578}, {0x2ED3, 0x957F},
    {0x2ED4, 0x95E8}, {0x2ED6, 0x961D}, {0x2ED8, 0x9752}, {0x2ED9, 0x97E6}, {0x2EDA, 0x9875},
    {0x2EDB, 0x98CE}, {0x2EDC, 0x98DE}, {0x2EDD, 0x98DF}, {0x2EDF, 0x98E0}, {0x2EE0, 0x9963},
    {0x2EE2, 0x9A6C}, {0x2EE3, 0x9AA8}, {0x2EE4, 0x9B3C}, {0x2EE5, 0x9C7C}, {0x2EE6, 0x9E1F},
    {0x2EE7, 0x5364}, {0x2EE8, 0x9EA6}, {0x2EE9, 0x9EC4}, {0x2EEA, 0x9EFE}, {0x2EEB, 0x6589},
    {0x2EEC, 0x9F50}, {0x2EED, 0x6B6F}, {0x2EEE, 0x9F7F}, {0x2EEF, 0x7ADC}, {0x2EF0, 0x9F99},
    {0x2EF1, 0x9F9C}, {0x2EF2, 0x4E80}, {0x2EF3, 0x9F9F},
};

/// A range of the unfinished PDF and what takes its place in the output.
struct Edit
{
    qint64 position;
    qint64 length;
    QByteArray replacement;
};

QByteArray hex4(uint value)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

/// The glyph-to-text entries of a ToUnicode CMap, or nothing when it is not in the form we know.
std::optional<std::map<uint, QByteArray>> parseMap(const QByteArray& cmap)
{
    std::map<uint, QByteArray> entries; // glyph -> UTF-16BE hex digits
    qsizetype pos = 0;
    auto token = [&](QByteArray* text) -> char {
        while (pos < cmap.size() && QChar::isSpace(uchar(cmap[pos])))
            ++pos;
        if (pos >= cmap.size())
            return 0;
        const char c = cmap[pos];
        if (c == '<') {
            const qsizetype end = cmap.indexOf('>', pos);
            if (end < 0)
                return 0;
            *text = cmap.mid(pos + 1, end - pos - 1);
            pos = end + 1;
            return '<';
        }
        if (c == '[' || c == ']') {
            ++pos;
            return c;
        }
        const qsizetype start = pos;
        while (pos < cmap.size() && !QChar::isSpace(uchar(cmap[pos])) && cmap[pos] != '<' && cmap[pos] != '[')
            ++pos;
        *text = cmap.mid(start, pos - start);
        return 'w';
    };
    bool ok = true;
    QByteArray text;
    for (;;) {
        const char kind = token(&text);
        if (kind == 0)
            break;
        if (kind != 'w')
            continue;
        if (text == "beginbfchar") {
            QByteArray glyph, value;
            while (token(&glyph) == '<') {
                if (token(&value) != '<')
                    return std::nullopt;
                entries[glyph.toUInt(&ok, 16)] = value;
                if (!ok)
                    return std::nullopt;
            }
            if (glyph != "endbfchar")
                return std::nullopt;
        } else if (text == "beginbfrange") {
            QByteArray low, high, value;
            while (token(&low) == '<') {
                if (token(&high) != '<')
                    return std::nullopt;
                const uint from = low.toUInt(&ok, 16);
                const uint to = ok ? high.toUInt(&ok, 16) : 0;
                if (!ok || to < from || to - from > 0xFFFF)
                    return std::nullopt;
                const char next = token(&value);
                if (next == '<') {
                    const uint start = value.toUInt(&ok, 16);
                    if (!ok || value.size() > 4)
                        return std::nullopt;
                    for (uint g = from; g <= to; ++g)
                        entries[g] = hex4(start + (g - from));
                } else if (next == '[') {
                    uint g = from;
                    while (token(&value) == '<')
                        entries[g++] = value;
                } else {
                    return std::nullopt;
                }
            }
            if (low != "endbfrange")
                return std::nullopt;
        }
    }
    return entries;
}

/// The CMap with its entries corrected, or nothing when none needed it; entries, when given,
/// gets the entries as corrected.
std::optional<QByteArray> correctedMap(const QByteArray& cmap,
                                       std::map<uint, QByteArray>* corrected = nullptr)
{
    auto entries = parseMap(cmap);
    const qsizetype bodyStart = cmap.indexOf("endcodespacerange");
    const qsizetype bodyEnd = cmap.indexOf("endcmap");
    if (!entries || bodyStart < 0 || bodyEnd < bodyStart)
        return std::nullopt;
    bool changed = false;
    for (auto& [glyph, value] : *entries) {
        if (value.size() != 4)
            continue;
        bool ok = false;
        const uint code = value.toUInt(&ok, 16);
        if (!ok)
            continue;
        uint fixed = PdfUnicodeMap::ideograph(code);
        if (code >= 0x09 && code <= 0x0D)
            fixed = 0x20; // the blank shares its glyph with the tab
        if (fixed != code) {
            value = hex4(fixed);
            changed = true;
        }
    }
    if (corrected)
        *corrected = *entries;
    if (!changed)
        return std::nullopt;
    QByteArray body = "endcodespacerange\n";
    auto it = entries->begin();
    while (it != entries->end()) {
        QByteArray block;
        int n = 0;
        for (; it != entries->end() && n < 100; ++it, ++n)
            block += '<' + hex4(it->first) + "> <" + it->second + ">\n";
        body += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    return cmap.left(bodyStart) + body + cmap.mid(bodyEnd);
}

} // namespace

char32_t PdfUnicodeMap::ideograph(char32_t codePoint)
{
    if (codePoint >= 0x2F00 && codePoint <= 0x2FDF) {
        const QString decomposed =
            QString(QChar(char16_t(codePoint))).normalized(QString::NormalizationForm_KC);
        if (decomposed.size() == 1)
            return decomposed[0].unicode();
    }
    for (const auto& [radical, ideograph] : supplementRadicals) {
        if (radical == codePoint)
            return ideograph;
    }
    return codePoint;
}

namespace {

constexpr qint64 kBlock = 1 << 20;        // bytes read at a time
constexpr qint64 kBeforeCmap = 1024;      // "/Length n ... stream" lies just before a CMap
constexpr qint64 kLargestCmap = 16 << 20; // a larger "CMap" is not one of QPdfWriter's
constexpr int kXrefEntry = 20;            // "nnnnnnnnnn ggggg n\r\n"
constexpr int kXrefEntriesAtOnce = 4096;

QByteArray readAt(QIODevice& in, qint64 position, qint64 size)
{
    return in.seek(position) ? in.read(size) : QByteArray();
}

/// Calls found with each place where keyword stands in the file before end, in order, reading
/// it block by block; stops when found returns false, and then returns false.
bool forEachPosition(QIODevice& in, const QByteArray& keyword, qint64 end,
                     const std::function<bool(qint64)>& found)
{
    for (qint64 block = 0; block < end; block += kBlock) {
        // Each block reaches into the next by a keyword's length less one, so that none is cut.
        const QByteArray bytes = readAt(in, block, kBlock + keyword.size() - 1);
        for (qsizetype at = bytes.indexOf(keyword); at >= 0; at = bytes.indexOf(keyword, at + 1)) {
            if (at < kBlock && block + at < end && !found(block + at))
                return false;
        }
    }
    return true;
}

QList<qint64> positionsOf(QIODevice& in, const QByteArray& keyword)
{
    QList<qint64> positions;
    forEachPosition(in, keyword, in.size(), [&positions](qint64 at) {
        positions << at;
        return true;
    });
    return positions;
}

/// The number of the object that holds position at, from "n 0 obj" before it in window; -1
/// when there is none.
int objectAround(const QByteArray& window, qsizetype at)
{
    const qsizetype obj = window.lastIndexOf(" 0 obj\n", at);
    if (obj < 0)
        return -1;
    qsizetype start = obj;
    while (start > 0 && std::isdigit(uchar(window[start - 1])))
        --start;
    bool ok = false;
    const int number = window.mid(start, obj - start).toInt(&ok);
    return ok && (start == 0 || window[start - 1] == '\n') ? number : -1;
}

/// The edits that mend the CMap stream around begin (its length and its content); the
/// position after the stream is set to its end, and maps gets its entries under the number of
/// its object. Nothing when it needs none or is not in the form QPdfWriter writes.
QList<Edit> cmapEdits(QIODevice& in, qint64 begin, qint64* streamEnd,
                      QHash<int, PdfColumnText::GlyphText>* maps)
{
    const qint64 windowStart = std::max<qint64>(0, begin - kBeforeCmap);
    QByteArray window = readAt(in, windowStart, kBeforeCmap + kBlock);
    const qsizetype from = qsizetype(begin - windowStart);
    qsizetype end = window.indexOf("endstream", from);
    while (end < 0 && window.size() < kLargestCmap && windowStart + window.size() < in.size()) {
        window += readAt(in, windowStart + window.size(), kBlock);
        end = window.indexOf("endstream", from);
    }
    const qsizetype streamKeyword = window.lastIndexOf("stream\n", from);
    const qsizetype lengthKey = streamKeyword < 0 ? -1 : window.lastIndexOf("/Length ", streamKeyword);
    if (end < 0 || streamKeyword < 0 || lengthKey < 0 || streamKeyword - lengthKey > 64)
        return {};
    *streamEnd = windowStart + end;
    const qsizetype contentStart = streamKeyword + 7;
    const qsizetype numberStart = lengthKey + 8;
    qsizetype numberEnd = numberStart;
    while (numberEnd < window.size() && std::isdigit(uchar(window[numberEnd])))
        ++numberEnd;
    bool ok = false;
    const qsizetype length = window.mid(numberStart, numberEnd - numberStart).toLongLong(&ok);
    if (!ok || contentStart + length > end)
        return {};
    PdfColumnText::GlyphText entries;
    const auto fixed = correctedMap(window.mid(contentStart, length), &entries);
    if (const int object = objectAround(window, streamKeyword); object >= 0)
        maps->insert(object, std::move(entries));
    if (!fixed)
        return {};
    return {{windowStart + numberStart, numberEnd - numberStart, QByteArray::number(fixed->size())},
            {windowStart + contentStart, length, *fixed}};
}

/// The text maps of the fonts, by their resource name: QPdfWriter names a font "F" and its
/// object's number ("/F8" is object 8), whose dictionary names its ToUnicode map.
QHash<QByteArray, PdfColumnText::GlyphText> fontTexts(QIODevice& in,
                                                      const QHash<int, PdfColumnText::GlyphText>& maps)
{
    static const QByteArray key = "/ToUnicode ";
    QHash<QByteArray, PdfColumnText::GlyphText> fonts;
    if (maps.isEmpty())
        return fonts;
    for (const qint64 at : positionsOf(in, key)) {
        const qint64 windowStart = std::max<qint64>(0, at - kBeforeCmap);
        const QByteArray window = readAt(in, windowStart, at - windowStart + 32);
        const qsizetype keyAt = qsizetype(at - windowStart);
        const qsizetype dict = window.lastIndexOf(" 0 obj\n", keyAt);
        if (dict < 0 || !window.mid(dict, keyAt - dict).contains("/Subtype /Type0"))
            continue;
        const int font = objectAround(window, keyAt);
        const int map = window.mid(keyAt + key.size()).split(' ').value(0).toInt();
        if (font >= 0 && maps.contains(map))
            fonts.insert("F" + QByteArray::number(font), maps.value(map));
    }
    return fonts;
}

/// Where a page's content stream begins, in the form QPdfWriter writes it.
const QByteArray kContentKey = "\n/Filter /FlateDecode\n>>\nstream\n";

/// The two edits that mark the vertical columns of the page content whose stream keyword
/// stands at at (PdfColumnText): its compressed content and the object that holds its length.
/// Nothing when it has no column, or is not in the form QPdfWriter writes.
std::optional<std::pair<Edit, Edit>> columnEdits(QIODevice& in, qint64 at,
                                                 const QHash<QByteArray, PdfColumnText::GlyphText>& fonts)
{
    constexpr qint64 kLargestContent = 64 << 20; // a page's content is far smaller
    // The form QPdfWriter gives a page's content: "<<\n/Length n 0 R" and the filter only.
    const QByteArray before = readAt(in, std::max<qint64>(0, at - 40), std::min<qint64>(at, 40));
    const qsizetype dict = before.lastIndexOf("<<\n/Length ");
    if (dict < 0 || !before.endsWith(" 0 R"))
        return std::nullopt;
    const int lengthObject = before.mid(dict + 11).split(' ').value(0).toInt();
    const qint64 contentStart = at + kContentKey.size();
    // A page's content is a few kilobytes: read as much, and more only when it is longer.
    QByteArray rest = readAt(in, contentStart, 16 << 10);
    qsizetype end = rest.indexOf("\nendstream\nendobj\n");
    while (end < 0 && rest.size() < kLargestContent && contentStart + rest.size() < in.size()) {
        rest += readAt(in, contentStart + rest.size(), rest.size());
        end = rest.indexOf("\nendstream\nendobj\n");
    }
    if (end >= 0 && rest.size() < end + 64) // the length's object follows the stream
        rest += readAt(in, contentStart + rest.size(), 64);
    const QByteArray lengthHead = QByteArray::number(lengthObject) + " 0 obj\n";
    if (end < 0 || lengthObject <= 0 || rest.mid(end + 18, lengthHead.size()) != lengthHead)
        return std::nullopt;
    const qsizetype lengthStart = end + 18 + lengthHead.size();
    const qsizetype lengthEnd = rest.indexOf('\n', lengthStart);
    if (lengthEnd < 0 || rest.mid(lengthStart, lengthEnd - lengthStart).toLongLong() != end)
        return std::nullopt;
    // qUncompress and qCompress put the size in 4 bytes before zlib's own stream.
    const quint32 guess = quint32(std::min<qint64>(qint64(end) * 8, 1 << 30));
    QByteArray sized(4, '\0');
    for (int i = 0; i < 4; ++i)
        sized[i] = char(guess >> (24 - 8 * i));
    rest.truncate(lengthEnd);
    const QByteArray content = qUncompress(sized + rest.left(end));
    const auto marked = content.isEmpty() ? std::nullopt : PdfColumnText::marked(content, fonts);
    if (!marked)
        return std::nullopt;
    QByteArray compressed = qCompress(*marked).mid(4);
    const QByteArray length = QByteArray::number(compressed.size());
    return std::pair{Edit{contentStart, end, std::move(compressed)},
                     Edit{contentStart + lengthStart, lengthEnd - lengthStart, length}};
}

/// The cross-reference table that startxref names: where it starts, where its entries start
/// and how many there are. Nothing when it is not the single section QPdfWriter writes.
struct Xref
{
    qint64 start = 0;
    qint64 startNumber = 0; ///< the position of that start's number after "startxref"
    qint64 entries = 0;
    int count = 0;
};

std::optional<Xref> findXref(QIODevice& in)
{
    const qint64 size = in.size();
    const qint64 tailStart = std::max<qint64>(0, size - 1024);
    const QByteArray tail = readAt(in, tailStart, size - tailStart);
    const qsizetype startxref = tail.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    Xref xref;
    bool ok = false;
    const QByteArray number = tail.mid(startxref + 9).trimmed().split('\n').value(0).trimmed();
    xref.start = number.toLongLong(&ok);
    if (!ok || xref.start <= 0 || xref.start >= size)
        return std::nullopt;
    xref.startNumber = tailStart + tail.indexOf(number, startxref);
    const QByteArray head = readAt(in, xref.start, 256);
    if (!head.startsWith("xref"))
        return std::nullopt;
    const qsizetype line = head.indexOf('\n') + 1;
    const qsizetype headerEnd = head.indexOf('\n', line);
    if (line <= 0 || headerEnd < 0)
        return std::nullopt;
    const QList<QByteArray> header = head.mid(line, headerEnd - line).trimmed().split(' ');
    xref.count = header.size() == 2 ? header[1].toInt(&ok) : 0;
    if (!ok || xref.count <= 0)
        return std::nullopt;
    xref.entries = xref.start + headerEnd + 1;
    return xref;
}

/// Copies in to out block by block, putting the edits in as it goes (in the order of their
/// positions), and remembers how far each edit moved what follows it, for the
/// cross-reference table. The memory it takes grows by two numbers an edit, in blocks: a
/// vector would hold its old copy and one twice as large while it grows.
class EditingCopy
{
public:
    EditingCopy(QIODevice& in, QIODevice& out, const PdfUnicodeMap::Progress& progress)
        : m_in(in), m_out(out), m_progress(progress)
    {}

    /// Where the copy has got to in in.
    qint64 position() const { return m_at; }

    /// Copies in up to end; false when out fails or progress stops it.
    bool copyUpTo(qint64 end)
    {
        while (m_at < end) {
            const QByteArray bytes = readAt(m_in, m_at, std::min(kBlock, end - m_at));
            if (bytes.isEmpty() || m_out.write(bytes) != bytes.size())
                return false;
            m_at += bytes.size();
            if (m_progress && (m_at - m_told >= kBlock || m_at == m_in.size())) {
                m_told = m_at;
                if (!m_progress(m_at, m_in.size()))
                    return false;
            }
        }
        return true;
    }

    /// Copies up to edit's position and writes its replacement for its range.
    bool apply(const Edit& edit)
    {
        if (edit.position < m_at || !copyUpTo(edit.position) ||
            m_out.write(edit.replacement) != edit.replacement.size())
            return false;
        m_at = edit.position + edit.length;
        if (edit.replacement.size() != edit.length) {
            m_shift += edit.replacement.size() - edit.length;
            m_shifts.push_back({m_at, m_shift});
        }
        return true;
    }

    /// Where the byte at offset in in stands in out.
    qint64 moved(qint64 offset) const
    {
        const auto after = std::upper_bound(m_shifts.cbegin(), m_shifts.cend(), offset,
                                            [](qint64 o, const Shift& shift) { return o < shift.from; });
        return after == m_shifts.cbegin() ? offset : offset + std::prev(after)->by;
    }

private:
    struct Shift
    {
        qint64 from; ///< the end of an edit's range in in
        qint64 by;   ///< how far every byte from there on moves
    };

    QIODevice& m_in;
    QIODevice& m_out;
    const PdfUnicodeMap::Progress& m_progress;
    qint64 m_at = 0;
    qint64 m_told = 0;
    qint64 m_shift = 0;
    std::deque<Shift> m_shifts;
};

} // namespace

bool PdfUnicodeMap::correct(QIODevice& in, QIODevice& out, const Progress& progress)
{
    // The fonts come after the pages that use them: their maps are read first.
    QList<Edit> mapEdits;
    qint64 streamEnd = 0;
    QHash<int, PdfColumnText::GlyphText> maps; // by object number
    for (const qint64 begin : positionsOf(in, "begincmap")) {
        if (begin < streamEnd)
            continue;
        mapEdits += cmapEdits(in, begin, &streamEnd, &maps);
    }
    const QHash<QByteArray, PdfColumnText::GlyphText> fonts = fontTexts(in, maps);
    const std::optional<Xref> xref = findXref(in);
    EditingCopy copy(in, out, progress);
    if (!xref || (mapEdits.isEmpty() && fonts.isEmpty()))
        return copy.copyUpTo(in.size());

    // Each page's columns are marked as the copy passes it, so that only one page's content is
    // held at a time; the maps' edits go in where they stand.
    auto nextMapEdit = mapEdits.cbegin();
    const auto applyMapEditsBefore = [&](qint64 position) {
        for (; nextMapEdit != mapEdits.cend() && nextMapEdit->position < position; ++nextMapEdit) {
            if (!copy.apply(*nextMapEdit))
                return false;
        }
        return true;
    };
    const bool pagesCopied = fonts.isEmpty() || forEachPosition(in, kContentKey, xref->start, [&](qint64 at) {
                                 if (at < copy.position())
                                     return true;
                                 const auto edits = columnEdits(in, at, fonts);
                                 return !edits || (applyMapEditsBefore(edits->first.position) &&
                                                   copy.apply(edits->first) && copy.apply(edits->second));
                             });
    if (!pagesCopied || !applyMapEditsBefore(xref->start) || !copy.copyUpTo(xref->entries))
        return false;

    // Every object's offset moves by what the edits before it add or take away; the entries
    // keep their size.
    for (int first = 0; first < xref->count; first += kXrefEntriesAtOnce) {
        const int n = std::min(kXrefEntriesAtOnce, xref->count - first);
        const qint64 position = xref->entries + qint64(first) * kXrefEntry;
        QByteArray entries = readAt(in, position, qint64(n) * kXrefEntry);
        for (qsizetype line = 0; line + kXrefEntry <= entries.size(); line += kXrefEntry) {
            if (entries[line + 17] != 'n')
                continue;
            bool ok = false;
            const qint64 offset = entries.mid(line, 10).toLongLong(&ok);
            if (ok)
                entries.replace(line, 10, QByteArray::number(copy.moved(offset)).rightJustified(10, '0'));
        }
        if (!copy.apply({position, entries.size(), entries}))
            return false;
    }
    const Edit startEdit{xref->startNumber, QByteArray::number(xref->start).size(),
                         QByteArray::number(copy.moved(xref->start))};
    return copy.apply(startEdit) && copy.copyUpTo(in.size());
}

QByteArray PdfUnicodeMap::correct(const QByteArray& pdf)
{
    QBuffer in;
    in.setData(pdf);
    QBuffer out;
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || !correct(in, out))
        return pdf;
    return out.data();
}

} // namespace quorrel
