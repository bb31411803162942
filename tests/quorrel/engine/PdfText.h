#pragma once

#include <QList>
#include <QRectF>
#include <QString>

/// The words of a PDF as poppler's pdftotext -bbox finds them, placed in millimetres.
struct PdfWord
{
    int page = 0; ///< 0-based
    QString text;
    QRectF mm;
};

struct PdfText
{
    QList<PdfWord> words;
    int pageCount = 0;
    QString error; ///< set when pdftotext failed

    static PdfText read(const QString& pdfPath);
    /// The words equal to text, in reading order.
    QList<PdfWord> find(const QString& text) const;
    /// All words of a page joined with blanks.
    QString pageText(int page) const;
};
