#pragma once

#include <QRectF>
#include <QString>

/// How many dots of page 1 of a PDF, drawn by poppler's pdftoppm at 100 dpi, are darker than
/// mid-grey within a region in millimetres; -1 when pdftoppm fails.
int darkDots(const QString& pdfPath, const QRectF& mm);
