/*
 * Prepares text for vertical writing in two steps. First cells() turns a line into one string per
 * character position, choosing upright or vertical forms; then columns() cuts the cell lists of
 * several lines into pieces that fit a column. Both are pure functions on strings: they know cell
 * counts but no sizes, fonts or positions.
 */
#include "quorrel/engine/VerticalText.h"

namespace quorrel {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isDigit(QChar c)
{
    return isAsciiDigit(c) || (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19);
}

// The hyphens and minus signs that can join house numbers; cells() replaces them only between two
// digits.
bool isDash(QChar c)
{
    return c == QLatin1Char('-') || c.unicode() == 0xFF0D || c.unicode() == 0x2010 || c.unicode() == 0x2011 ||
           c.unicode() == 0x2212;
}

// Expects a character that isDigit() accepts; anything else gives a meaningless number.
int digitValue(QChar c)
{
    return isAsciiDigit(c) ? c.unicode() - '0' : c.unicode() - 0xFF10;
}

bool isPlaceWord(const QString& cell)
{
    static const QString places = QStringLiteral("市縣區鄉鎮路街段巷弄");
    return cell.size() == 1 && places.contains(cell[0]);
}

} // namespace

// ASCII and full-width variants lead to the same form. cells() takes an unchanged result to mean
// that the character has no vertical form.
QChar VerticalText::verticalForm(QChar c)
{
    static const char16_t table[][2] = {
        {u'，', u'︐'}, {u',', u'︐'},  {u'、', u'︑'}, {u'。', u'︒'}, {u'：', u'︓'}, {u':', u'︓'},
        {u'；', u'︔'}, {u';', u'︔'},  {u'！', u'︕'}, {u'!', u'︕'},  {u'？', u'︖'}, {u'?', u'︖'},
        {u'〖', u'︗'}, {u'〗', u'︘'}, {u'…', u'︙'},  {u'‥', u'︰'},  {u'—', u'︱'},  {u'–', u'︲'},
        {u'_', u'︳'},  {u'＿', u'︳'}, {u'（', u'︵'}, {u'(', u'︵'},  {u'）', u'︶'}, {u')', u'︶'},
        {u'｛', u'︷'}, {u'{', u'︷'},  {u'｝', u'︸'}, {u'}', u'︸'},  {u'〔', u'︹'}, {u'〕', u'︺'},
        {u'【', u'︻'}, {u'】', u'︼'}, {u'《', u'︽'}, {u'》', u'︾'}, {u'〈', u'︿'}, {u'〉', u'﹀'},
        {u'「', u'﹁'}, {u'」', u'﹂'}, {u'『', u'﹃'}, {u'』', u'﹄'}, {u'［', u'﹇'}, {u'[', u'﹇'},
        {u'］', u'﹈'}, {u']', u'﹈'},  {u'-', u'︱'},  {u'－', u'︱'}, {u'~', u'︴'},  {u'～', u'︴'},
    };
    for (const auto& [from, to] : table) {
        if (c.unicode() == from)
            return QChar(to);
    }
    return c;
}

QStringList VerticalText::cells(const QString& text, Digits digits, const QString& dash)
{
    static const QString numerals = QStringLiteral("〇一二三四五六七八九");
    QStringList result;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A character outside the BMP takes two QChars; splitting them would give two broken
        // cells.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            result << text.mid(i, 2);
            ++i;
            continue;
        }
        if (isDigit(c)) {
            const int value = digitValue(c);
            // The numeral string is indexed by the digit, so 3 picks 三; otherwise 0xFF10 + 3 gives
            // ３.
            result << (digits == Digits::Chinese ? QString(numerals[value]) : QString(QChar(0xFF10 + value)));
        } else if (isDash(c) && !dash.isEmpty() && i > 0 && i + 1 < text.size() && isDigit(text[i - 1]) &&
                   isDigit(text[i + 1])) {
            for (const QChar d : dash)
                result << QString(d);
        } else if (c == QLatin1Char(' ') || c.unicode() == 0x3000) {
            result << QString(QChar(0x3000));
        } else if (c.isSpace()) {
            continue;
        } else {
            // Looked up before the shift to full width, or "(" would end up as an upright
            // parenthesis.
            const QChar vertical = verticalForm(c);
            if (vertical != c)
                result << QString(vertical);
            else if (c.unicode() > 0x20 && c.unicode() < 0x7F)
                result << QString(QChar(0xFF01 + c.unicode() - 0x21)); // upright full-width Latin
            else
                result << QString(c);
        }
    }
    return result;
}

QList<QStringList> VerticalText::columns(const QList<QStringList>& lines, int perColumn)
{
    QList<QStringList> result;
    // At least one cell per column, or the loop below would never advance.
    perColumn = std::max(perColumn, 1);
    for (const QStringList& line : lines) {
        int start = 0;
        while (start < line.size()) {
            int length = std::min<int>(perColumn, int(line.size()) - start);
            if (start + length < line.size()) {
                // Break after the last place word in the second half of the column, if any.
                for (int k = length - 1; k >= perColumn / 2; --k) {
                    if (isPlaceWord(line[start + k])) {
                        length = k + 1;
                        break;
                    }
                }
            }
            result << line.mid(start, length);
            start += length;
        }
    }
    return result;
}

} // namespace quorrel
