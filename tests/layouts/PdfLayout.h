#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <map>

/// What poppler finds in a PDF (pdftotext -bbox-layout): pages, lines and words placed in
/// millimetres from the paper's top left corner; and how tall the printed ink of a region is
/// (pdftoppm at 300 dpi, a pixel of 0.085 mm), which is what a reader and the post's machines see of a
/// character.
class PdfLayout
{
public:
    struct Word
    {
        QString text;
        QRectF mm;
    };
    struct Line
    {
        int page = 0; ///< 0-based
        QRectF mm;
        QList<Word> words;
        /// The words joined without blanks (Chinese has none; a blank is a gap on paper).
        QString text() const;
    };

    /// Reads path; error() says what failed. Ink is measured in the page rendered at inkDpi.
    explicit PdfLayout(const QString& path, int inkDpi = 300);

    QString path() const { return m_path; }
    QString error() const { return m_error; }
    int pageCount() const { return int(m_pageSizes.size()); }
    QSizeF pageSize(int page) const { return m_pageSizes.value(page); }
    const QList<Line>& lines() const { return m_lines; }
    QList<Line> linesOf(int page) const;
    /// Every word of a page, each alone (vertical writing comes out one character a word).
    QList<Word> wordsOf(int page) const;
    /// The page's lines that lie inside region (centre inside), top to bottom, joined.
    QString textIn(int page, const QRectF& region) const;
    /// The lines of a page that carry text, top to bottom.
    QList<Line> linesContaining(int page, const QString& text) const;

    /// The height in mm of the ink inside region of page; -1 when there is none.
    qreal inkHeight(int page, const QRectF& region) const;
    /// The bounding box of the ink inside region; empty when there is none.
    QRectF inkBox(int page, const QRectF& region) const;

private:
    /// The page rendered in grey, made once.
    QImage pageImage(int page) const;

    QString m_path;
    int m_inkDpi;
    QString m_error;
    QList<QSizeF> m_pageSizes;
    QList<Line> m_lines;
    mutable std::map<int, QImage> m_pageImages;
};
