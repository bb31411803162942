/*
 * Walks the given rows in order, ticking each through SelectionTicker::tick while an
 * application-modal dialog shows how far it got. Outcome starts as Done with nothing ticked, and
 * only the two early returns change its end, so the count is right however the loop finishes. Rows
 * ticked before a stop or a failure stay ticked: nothing here undoes them.
 */
#include "app/MatchTicker.h"

#include "data/SelectionTicker.h"
#include "dataset/ClientDataSet.h"
#include "shell/Application.h"
#include "shell/ExceptionText.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressDialog>

namespace MatchTicker {
namespace {

// How often the dialog shows progress and takes the operator's clicks: the events between
// rows would cost more than the rows themselves.
constexpr qint64 kProgressEveryMs = 200;

void showFailure(QWidget* parent, const std::exception& e, int tickedBefore)
{
    const QString text = kovrin::ExceptionText::withFullStop(kovrin::ExceptionText::messageOf(e)) +
                         QStringLiteral("\n\n已勾選 %1 位客戶後停止，其餘未勾選。").arg(tickedBefore);
    QMessageBox box(QMessageBox::Critical, kovrin::Application::title(), text, QMessageBox::Ok, parent);
    // An exception's text may hold characters that look like markup; plain text shows them as they
    // are.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

Outcome tick(QWidget* parent, ds::ClientDataSet& customers, const std::vector<int>& rows)
{
    const int count = int(rows.size());
    QProgressDialog progress(QStringLiteral("正在勾選 %1 位客戶…").arg(count), QStringLiteral("停止"), 0,
                             count, parent);
    progress.setObjectName(QStringLiteral("tickProgress"));
    progress.setWindowTitle(kovrin::Application::title());
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // With auto reset on, setValue(count) at the last row would reset the dialog by itself.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.show();
    progress.setValue(0);

    Outcome outcome;
    QElapsedTimer sinceShown;
    sinceShown.start();
    for (int row : rows) {
        // Looked at before a row starts, so a stop falls between rows. A click taken in by the
        // setValue after the last row still ends as Done.
        if (progress.wasCanceled()) {
            outcome.end = Outcome::End::Stopped;
            return outcome;
        }
        try {
            SelectionTicker::tick(customers, row);
        } catch (const std::exception& e) {
            // Closed first, so that two application-modal windows do not stand on top of each
            // other.
            progress.close();
            showFailure(parent, e, outcome.ticked);
            outcome.end = Outcome::End::Failed;
            return outcome;
        }
        ++outcome.ticked;
        // The second condition shows the full count even when the last row falls inside the
        // interval: 3 rows done in 50 ms still end at 3 of 3.
        if (sinceShown.elapsed() >= kProgressEveryMs || outcome.ticked == count) {
            progress.setValue(outcome.ticked); // also takes the events waiting, a click on "停止" too
            sinceShown.restart();
        }
    }
    return outcome;
}

} // namespace MatchTicker
