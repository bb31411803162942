/*
 * Produces predictable pages and logs how each was painted. One mutex guards both the call log and
 * the layout gate: holdLayout() closes the gate, completeLayout() then blocks until
 * releaseLayout() opens it or the progress callback refuses, and pagesLaidOut() reports the limit
 * meanwhile. Painting works in millimetres on whatever device the painter has.
 */
#include "FakeReport.h"

#include <QCoreApplication>
#include <QFile>
#include <QPaintDevice>
#include <QPainter>

FakeReport::FakeReport(int pages, int records, QString templatePath)
    : m_pages(pages), m_records(records), m_templatePath(std::move(templatePath))
{}

QPageLayout FakeReport::pageLayout() const
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
}

int FakeReport::pageCount() const
{
    // With 24 labels per sheet, first label 5 and 21 records, 4 skipped places and 21 labels make
    // 25, and (25 + 23) / 24 gives 2 sheets.
    if (m_labelsPerSheet > 0) // labels: the skipped ones of the first sheet count too
        return (m_records + m_firstLabel - 1 + m_labelsPerSheet - 1) / m_labelsPerSheet;
    return m_pages;
}

void FakeReport::holdLayout(int pagesLaidOut)
{
    QMutexLocker lock(&m_mutex);
    m_held = pagesLaidOut;
}

void FakeReport::releaseLayout()
{
    QMutexLocker lock(&m_mutex);
    m_held = -1;
    m_released.wakeAll();
}

bool FakeReport::isLayoutHeld() const
{
    QMutexLocker lock(&m_mutex);
    return m_waiting;
}

int FakeReport::pagesLaidOut() const
{
    QMutexLocker lock(&m_mutex);
    return m_held < 0 ? pageCount() : std::min(m_held, pageCount());
}

bool FakeReport::completeLayout(const quorrel::PageProgress& progress)
{
    QMutexLocker lock(&m_mutex);
    m_waiting = true;
    while (m_held >= 0) {
        if (progress && !progress(0, 1)) {
            m_waiting = false;
            return false;
        }
        // The wait gives up the mutex so that releaseLayout() can take it, and ends after about 10
        // ms so that progress is asked again.
        m_released.wait(&m_mutex, 10);
    }
    m_waiting = false;
    return true;
}

void FakeReport::reloadTemplate()
{
    QFile file(m_templatePath);
    if (!file.open(QIODevice::ReadOnly))
        throw quorrel::Error(QStringLiteral("%1: cannot be read").arg(m_templatePath));
    // Both values are collected first, so that a broken line throws with the old page count and
    // caption still in place.
    int pages = m_pages;
    QString caption = m_caption;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line == QStringLiteral("broken"))
            throw quorrel::Error(
                QStringLiteral("%1: line %2, column 1: not a template line").arg(m_templatePath).arg(i + 1));
        if (line.startsWith(QStringLiteral("pages=")))
            pages = line.mid(6).toInt();
        else if (line.startsWith(QStringLiteral("caption=")))
            caption = line.mid(8);
    }
    m_pages = pages;
    m_caption = caption;
}

void FakeReport::paintPage(QPainter& painter, int page, const quorrel::PaintOptions& options) const
{
    const bool onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    {
        // The lock ends before the delay and the drawing, so other threads can read the log
        // meanwhile.
        QMutexLocker lock(&m_mutex);
        m_calls.append(Call{page, options, onMainThread});
    }
    if (onMainThread && m_printDelayMs > 0)
        QThread::msleep(m_printDelayMs);
    const qreal pixelsPerMm = painter.device()->logicalDpiX() / 25.4;
    painter.save();
    // The offset is applied before options.scale and so is not scaled itself: 2 mm stays 2 mm at
    // half scale.
    painter.scale(pixelsPerMm, pixelsPerMm);
    painter.translate(options.offsetMm);
    painter.scale(options.scale, options.scale);
    painter.setPen(QPen(Qt::black, 0.5));
    painter.drawRect(QRectF(20, 20, 170, 257));
    if (options.guides)
        painter.fillRect(QRectF(10, 10, 5, 5), Qt::red);
    QFont font;
    // The resolution cancels out: the font becomes 12 * 25.4 / 72, about 4.2 units, which the
    // scaled painter draws as 4.2 mm, or 12 points.
    font.setPointSizeF(12.0 * 25.4 / painter.device()->logicalDpiY());
    painter.setFont(font);
    painter.drawText(QPointF(30, 40), QStringLiteral("page %1 %2").arg(page + 1).arg(m_caption));
    painter.restore();
}

QList<FakeReport::Call> FakeReport::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

QSet<int> FakeReport::paintedPages() const
{
    QSet<int> pages;
    for (const Call& call : calls())
        pages.insert(call.page);
    return pages;
}

void FakeReport::forgetCalls()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
}
