#pragma once

#include <QByteArray>
#include <QHash>

#include <map>
#include <optional>

namespace quorrel {

/// Marks the vertical columns in a page's content as QPdfWriter writes them, so that a reader
/// copies and searches a column as one line. A column is one text object whose glyphs stand
/// one under another; readers such as poppler join glyphs only along their baseline, so each
/// would come out on a line of its own. Wrapped in a span with its text (/ActualText), the
/// column reads top to bottom as written.
class PdfColumnText
{
public:
    /// A font's glyphs and their text, UTF-16BE in hex digits, as its ToUnicode map gives them.
    using GlyphText = std::map<uint, QByteArray>;

    /// content (decompressed) with each column wrapped in a span with its text; fonts are
    /// the text maps by font resource name ("F8"). Nothing when content holds no column
    /// whose glyphs all have their text.
    static std::optional<QByteArray> marked(const QByteArray& content,
                                            const QHash<QByteArray, GlyphText>& fonts);
};

} // namespace quorrel
