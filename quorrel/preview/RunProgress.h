#pragma once

#include "quorrel/engine/Report.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QString>

namespace quorrel {

/// The progress dialog of a print or export run: the pages done of all and the time left, then
/// the file being finished. Its 取消 stops the run at the next page or block of the file.
class RunProgress
{
public:
    /// what says what runs, e.g. "正在匯出 PDF⋯"; the dialog shows after half a second.
    RunProgress(const QString& what, QWidget* parent);

    /// done pages of total are painted; false once the operator has cancelled.
    bool pages(int done, int total);
    /// After the last page: done bytes of total are written to the file; false once cancelled.
    bool finishing(qint64 done, qint64 total);

    PageProgress pageProgress()
    {
        return [this](int done, int total) { return pages(done, total); };
    }

    /// The time left after done of total units in elapsedMs, as the dialog words it:
    /// "約剩 1 分 20 秒"; empty until there is enough to go by.
    static QString timeLeft(qint64 done, qint64 total, qint64 elapsedMs);

private:
    void show(const QString& state, qint64 done, qint64 total);

    QProgressDialog m_dialog;
    QString m_what;
    QElapsedTimer m_phase;    ///< since the pages, or the finishing, began
    QElapsedTimer m_labelSet; ///< the label is worded again at most a few times a second
    bool m_finishing = false;
};

} // namespace quorrel
