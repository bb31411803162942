#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorrel {

/// Vertical Chinese writing: text turned into 1-em cells and broken into columns that are
/// read top to bottom, the first column on the right.
class VerticalText
{
public:
    enum class Digits { FullWidth, Chinese };

    /// The cells of text: one character each, punctuation in its vertical presentation form,
    /// Latin letters and digits full-width (or digits as Chinese numerals), and a dash between
    /// two digits written as dash when that is not empty ("12-3" -> "12之3").
    static QStringList cells(const QString& text, Digits digits, const QString& dash);

    /// Breaks each line's cells into columns of at most perColumn cells, preferably just
    /// after a place word (市 縣 區 鄉 鎮 路 街 段 巷 弄) so that a name is not split.
    static QList<QStringList> columns(const QList<QStringList>& lines, int perColumn);

    /// The vertical presentation form of c, or c itself.
    static QChar verticalForm(QChar c);
};

} // namespace quorrel
