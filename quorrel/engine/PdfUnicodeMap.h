#pragma once

#include <QByteArray>

#include <functional>

class QIODevice;

namespace quorrel {

/// Mends how the text of a PDF written by QPdfWriter copies and searches. Qt maps each glyph
/// to the first code point that uses it, so with fonts that share glyphs between a CJK
/// ideograph and a Kangxi radical (一 and ⼀, U+2F00) the text copies and searches as the
/// radical; and the glyphs of a vertical column would each read as a line of their own.
class PdfUnicodeMap
{
public:
    /// The PDF with every ToUnicode entry that names a compatibility radical turned into its
    /// ideograph, and each vertical column marked with its text in reading order
    /// (PdfColumnText); the cross-reference table is moved along with any change of length.
    static QByteArray correct(const QByteArray& pdf);

    /// How far the mending has got: bytes of the PDF done, of its size. False stops it.
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    /// The same, from the PDF in in (open for reading, seekable) to out, a block at a time: it
    /// holds one page's content at a time. Returns false when out fails or progress stops it.
    static bool correct(QIODevice& in, QIODevice& out, const Progress& progress = {});
    /// The ideograph for a radical code point (U+2E80-U+2FDF), or the code point itself.
    static char32_t ideograph(char32_t codePoint);
};

} // namespace quorrel
