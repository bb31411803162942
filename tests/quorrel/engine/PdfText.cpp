/*
 * Runs pdftotext on a PDF and turns its bounding-box output into a list of words with page numbers
 * and positions in millimetres, which the lookup methods then search. When the tool fails, error
 * is set and the list stays empty.
 */
#include "PdfText.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

QString unescaped(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    // Must come last: done first, &amp;lt; would turn into &lt; and then wrongly into <.
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

} // namespace

PdfText PdfText::read(const QString& pdfPath)
{
    PdfText result;
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        result.error =
            QStringLiteral("pdftotext failed: %1 %2")
                .arg(process.errorString(), QString::fromLocal8Bit(process.readAllStandardError()));
        return result;
    }
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    // 72 points are one inch, 25.4 mm.
    constexpr qreal MmPerPoint = 25.4 / 72.0;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const auto match = it.next();
        // Group 1 is filled only by a page tag; a word tag fills groups 3 to 7.
        if (!match.captured(1).isEmpty()) {
            ++result.pageCount;
            continue;
        }
        PdfWord word;
        // Words follow their page's tag, so the count so far gives a page index from zero.
        word.page = result.pageCount - 1;
        word.text = unescaped(match.captured(7));
        word.mm = QRectF(QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()) * MmPerPoint,
                         QPointF(match.captured(5).toDouble(), match.captured(6).toDouble()) * MmPerPoint);
        result.words << word;
    }
    return result;
}

// Matches whole words exactly, on every page.
QList<PdfWord> PdfText::find(const QString& text) const
{
    QList<PdfWord> found;
    for (const PdfWord& word : words) {
        if (word.text == text)
            found << word;
    }
    return found;
}

// Joins the words in the order pdftotext gave them; a page without words gives an empty string.
QString PdfText::pageText(int page) const
{
    QStringList texts;
    for (const PdfWord& word : words) {
        if (word.page == page)
            texts << word.text;
    }
    return texts.join(QLatin1Char(' '));
}
