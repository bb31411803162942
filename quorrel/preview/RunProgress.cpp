/*
 * Drives one progress dialog through two phases, first counted in pages, then in bytes written.
 * Both phases move the bar on each call but reword the label only now and then, and both return
 * false once the dialog was cancelled. m_phase times the current phase for the estimate,
 * m_labelSet the age of the label.
 */
#include "quorrel/preview/RunProgress.h"

#include "quorrel/preview/PreviewLauncher.h"

#include <QLocale>

#include <algorithm>

namespace quorrel {
namespace {

constexpr qint64 kLabelIntervalMs = 250;
constexpr qint64 kFirstEstimateMs = 1000; // the first pages are slower: fonts, the layout
constexpr int kPerMille = 1000;

QString number(qint64 n)
{
    return QLocale(QLocale::Chinese, QLocale::Taiwan).toString(n);
}

} // namespace

RunProgress::RunProgress(const QString& what, QWidget* parent)
    : m_dialog(what, QStringLiteral("取消"), 0, 1, parent), m_what(what)
{
    m_dialog.setWindowTitle(PreviewLauncher::caption());
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(500);
    // With either of these on, reaching the maximum at the last page would reset the dialog before
    // finishing() takes it over.
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
    m_phase.start();
}

bool RunProgress::pages(int done, int total)
{
    m_dialog.setMaximum(std::max(1, total));
    // The last page skips this shortcut, so the label ends on the full count.
    if (m_labelSet.isValid() && m_labelSet.elapsed() < kLabelIntervalMs && done < total) {
        m_dialog.setValue(done);
        return !m_dialog.wasCanceled();
    }
    show(QStringLiteral("已完成 %1 / %2 頁").arg(number(done), number(total)), done, total);
    m_dialog.setValue(done);
    return !m_dialog.wasCanceled();
}

bool RunProgress::finishing(qint64 done, qint64 total)
{
    if (!m_finishing) {
        // The first call changes phase: the clock restarts so that page time does not enter the
        // byte estimate, and the invalid label timer forces a new label at once.
        m_finishing = true;
        m_phase.restart();
        m_labelSet.invalidate();
        m_dialog.setMaximum(kPerMille);
    }
    // Byte counts may not fit the dialog's int range, so the bar runs in thousandths; a total of 0
    // leaves it at 0.
    const int perMille = total > 0 ? int(std::clamp<qint64>(done * kPerMille / total, 0, kPerMille)) : 0;
    if (!m_labelSet.isValid() || m_labelSet.elapsed() >= kLabelIntervalMs)
        show(QStringLiteral("正在寫入檔案"), done, total);
    m_dialog.setValue(perMille);
    return !m_dialog.wasCanceled();
}

void RunProgress::show(const QString& state, qint64 done, qint64 total)
{
    const QString left = timeLeft(done, total, m_phase.elapsed());
    m_dialog.setLabelText(m_what + QLatin1Char('\n') + state +
                          (left.isEmpty() ? QString() : QStringLiteral("，") + left));
    m_labelSet.start();
}

QString RunProgress::timeLeft(qint64 done, qint64 total, qint64 elapsedMs)
{
    if (done <= 0 || done >= total || elapsedMs < kFirstEstimateMs)
        return {};
    // Assumes the pace so far holds and rounds up: 3 of 10 units in 4000 ms leave 9333 ms, shown
    // as 10 seconds.
    const qint64 seconds = std::max<qint64>(1, (elapsedMs * (total - done) / done + 999) / 1000);
    if (seconds < 60)
        return QStringLiteral("約剩 %1 秒").arg(seconds);
    if (seconds < 600)
        return QStringLiteral("約剩 %1 分 %2 秒").arg(seconds / 60).arg(seconds % 60);
    // From ten minutes on, seconds are rounded to the nearest minute: 629 gives 10, 630 gives 11.
    const qint64 minutes = (seconds + 30) / 60;
    if (minutes < 60)
        return QStringLiteral("約剩 %1 分").arg(minutes);
    return QStringLiteral("約剩 %1 小時 %2 分").arg(minutes / 60).arg(minutes % 60);
}

} // namespace quorrel
