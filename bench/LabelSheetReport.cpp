/*
 * Paints made-up address labels on a grid of equal cells that covers the whole A4 sheet, working
 * in millimetres. pageCount and paintPage share one rule: the places before m_firstLabel on the
 * first sheet stay empty and push the labels back by that many. The texts are computed from the
 * label's number, so no data is read.
 */
#include "LabelSheetReport.h"

#include <QFont>
#include <QPaintDevice>
#include <QPainter>

QPageLayout LabelSheetReport::pageLayout() const
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

int LabelSheetReport::pageCount() const
{
    // 100 labels starting at place 5 take up 104 places, and (104 + 23) / 24 gives 5 pages.
    const int places = m_labels + m_firstLabel - 1;
    return (places + labelsPerSheet() - 1) / labelsPerSheet();
}

void LabelSheetReport::paintPage(QPainter& painter, int page, const quorrel::PaintOptions& options) const
{
    const qreal pixelsPerMm = painter.device()->logicalDpiX() / 25.4;
    const qreal width = 210.0 / kColumns;
    const qreal height = 297.0 / kRows;
    painter.save();
    painter.scale(pixelsPerMm, pixelsPerMm);
    // The offset is applied before options.scale, so that scale does not stretch it.
    painter.translate(options.offsetMm);
    painter.scale(options.scale, options.scale);
    QFont font(QStringLiteral("AR PL UMing TW"));
    font.setPointSizeF(11.0 * 25.4 / painter.device()->logicalDpiY()); // 11 pt in a painter scaled to mm
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int place = 0; place < labelsPerSheet(); ++place) {
        // Pages count from 0. With m_firstLabel 5, place 4 of page 0 gets label 0 and place 0 of
        // page 1 gets label 20; places 0 to 3 of page 0 come out negative and stay empty.
        const int label = page * labelsPerSheet() + place - (m_firstLabel - 1);
        if (label < 0 || label >= m_labels)
            continue;
        const QRectF box((place % kColumns) * width, (place / kColumns) * height, width, height);
        if (options.guides) {
            painter.setPen(QPen(Qt::lightGray, 0.2));
            painter.drawRect(box);
            painter.setPen(Qt::black);
        }
        const QPointF at = box.topLeft() + QPointF(6, 10);
        painter.drawText(at, QStringLiteral("%1 高雄市三民區建國二路 %2 號 %3 樓")
                                 .arg(807000 + label % 1000)
                                 .arg(label % 300 + 1)
                                 .arg(label % 12 + 1));
        painter.drawText(at + QPointF(0, 7), QStringLiteral("王小明%1 先生 收").arg(label % 97));
        painter.drawText(at + QPointF(0, 14),
                         QStringLiteral("客戶編號 C%1").arg(label + 1, 6, 10, QLatin1Char('0')));
    }
    painter.restore();
}
