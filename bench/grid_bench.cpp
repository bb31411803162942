// grid_bench: the customer grid of the real window over every demo customer: the time from the
// list being opened to the grid's first paint, Ctrl+End from the first row to the last, and
// consecutive tick-and-leave actions (a click on a row's check box, which posts the row left
// behind and so writes it back), beside single UPDATEs of the same statement through the database
// layer in the same process. Embedded engine, on a scratch copy of the demo database. See
// bench/run.sh.
//
// Each run is a process of its own (this program started again with --task grid) that runs the
// program's window in-process under QT_QPA_PLATFORM=offscreen, driven with QTest mouse and key
// events; the per-user settings store of that process names the benchmark's settings files.

#include "BenchMain.h"
#include "BenchReport.h"
#include "BenchSettings.h"
#include "ChildRun.h"
#include "DatabaseFiles.h"
#include "LayerFetch.h"
#include "ProcessUsage.h"
#include "WindowTask.h"

#include "app/FindBox.h"
#include "app/FrmKovrin.h"
#include "app/Startup.h"
#include "core/Exception.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "dbx/SqlConnection.h"
#include "dbx/SqlQuery.h"
#include "grid/DBGrid.h"
#include "shell/Application.h"
#include "shell/RadioGroup.h"

#include <QComboBox>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>

using BenchMain::giveUp;
using BenchReport::line;
using ChildRun::Figures;
using WindowTask::viewItem;
using WindowTask::watchForMessageBoxes;

namespace {

// What the write-back sends for a row whose only change is its tick: the flag, not the memo.
const QString kUpdate =
    QStringLiteral("UPDATE CUSTOMER SET SELECT_YN = :SELECT_YN  WHERE CUST_ID = :CUST_ID ");
const QString kSelectedInRange =
    QStringLiteral("select count(*) from CUSTOMER where SELECT_YN = :FLAG and CUST_ID <= :LAST_ID");
const QString kSelected = QStringLiteral("select count(*) from CUSTOMER where SELECT_YN = 'Y'");

constexpr int kScrollTrials = 3;

// The find box: the number of a customer far down the list, then the next and previous matches
// of a district, each from the key to the viewport painted with the row; then a text found
// nowhere, which every searched column of every customer is read for.
/// Where in the list the customers whose numbers are looked for stand.
constexpr double kFindNumbersAt[] = {0.98765, 0.5, 0.12345};
const QString kFindDistrict = QStringLiteral("三民區");
const QString kFindNothing = QStringLiteral("查無此客戶之名稱");
constexpr int kFindNextSteps = 20;
constexpr int kFindPreviousSteps = 5;
// "全部勾選" over the customers whose number holds this: C005000 to C005999 in the demo database.
const QString kTickAllNumber = QStringLiteral("C005");
constexpr int kTickAllMatches = 1000;
const QString kSelectedBetween = QStringLiteral(
    "select count(*) from CUSTOMER where SELECT_YN = 'Y' and CUST_ID between :FIRST_ID and :LAST_ID");

/// One clock for the whole task, in seconds.
QElapsedTimer taskClock;

double now()
{
    return double(taskClock.nsecsElapsed()) / 1e9;
}

// The grid task --------------------------------------------------------------------------------

/// The moments the customer list finished opening: watched from before the grid is tied to the
/// list, so that the grid's own handling of an open counts towards its first paint.
///
/// The window makes its data components in its constructor; once any child after CDS_Cust has
/// been added the list is complete and can be watched, before the grid connects to it.
class ListOpenWatch : public QObject
{
public:
    ListOpenWatch() { qApp->installEventFilter(this); }

    ds::ClientDataSet* customers() const { return m_customers; }
    int opens() const { return m_opens; }
    double openedAt() const { return m_openedAt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ChildAdded || !qobject_cast<TFormKovrin*>(watched))
            return false;
        auto* customers =
            watched->findChild<ds::ClientDataSet*>(QStringLiteral("CDS_Cust"), Qt::FindDirectChildrenOnly);
        if (!customers)
            return false;
        m_customers = customers;
        connect(customers, &ds::ClientDataSet::reset, this, [this] {
            // Closing resets the list too; only a finished open leaves it active.
            if (m_customers->isActive()) {
                m_openedAt = now();
                ++m_opens;
            }
        });
        qApp->removeEventFilter(this);
        return false;
    }

private:
    ds::ClientDataSet* m_customers = nullptr;
    int m_opens = 0;
    double m_openedAt = 0;
};

/// The paints of the grid's viewport. A round starts with a paint event and ends when the event
/// loop comes back, the window's painting done; a probe, asked as the paint starts, tells what
/// the round shows.
class ViewportPaints : public QObject
{
public:
    struct Round
    {
        double start = 0;
        double done = 0;
        bool probed = false; ///< what the probe said when the round started
    };

    explicit ViewportPaints(QWidget* viewport) : QObject(viewport) { viewport->installEventFilter(this); }

    void setProbe(std::function<bool()> probe) { m_probe = std::move(probe); }

    /// Waits for a finished round that started at `after` or later (and, if asked, whose probe
    /// said yes); returns it. Gives up after a minute.
    Round waitForRound(double after, bool probed, const QString& what)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            for (auto it = m_rounds.crbegin(); it != m_rounds.crend() && it->start >= after; ++it)
                if (!probed || it->probed)
                    return *it;
            if (waited.hasExpired(60000))
                giveUp(QStringLiteral("the grid did not paint %1 within a minute").arg(what));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_open) {
            m_open = true;
            Round round{now(), 0, m_probe && m_probe()};
            QTimer::singleShot(0, this, [this, round]() mutable {
                round.done = now();
                m_rounds.push_back(round);
                m_open = false;
            });
        }
        return false;
    }

private:
    std::function<bool()> m_probe;
    std::vector<Round> m_rounds;
    bool m_open = false;
};

/// The moment a widget is first shown.
class FirstShow : public QObject
{
public:
    explicit FirstShow(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

    double at() const { return m_at; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_at == 0)
            m_at = now();
        return false;
    }

private:
    double m_at = 0;
};

qlonglong count(dbx::SqlQuery& query, const QString& sql, const QString& flag = {},
                const QString& lastId = {})
{
    query.close();
    query.clearSql();
    query.setSql(sql);
    if (!flag.isEmpty()) {
        query.paramByName(QStringLiteral("FLAG")).setAsString(flag);
        query.paramByName(QStringLiteral("LAST_ID")).setAsString(lastId);
    }
    query.open();
    const qlonglong value = query.value(0, 0).toLongLong();
    query.close();
    return value;
}

/// Everything measured on one window; runs from its event loop and closes it at the end.
class GridTask
{
public:
    /// built: when the window's constructor returned.
    GridTask(TFormKovrin& window, double built, ListOpenWatch& opens, const QString& settingsDir, int actions)
        : m_window(window), m_built(built), m_opens(opens), m_settingsDir(settingsDir), m_actions(actions)
    {
        m_grid = window.findChild<grid::DBGrid*>(QStringLiteral("wwDBGrid1"));
        if (!m_grid)
            giveUp(QStringLiteral("the window has no wwDBGrid1"));
        m_paints = new ViewportPaints(m_grid->viewport());
        m_shown = new FirstShow(&window);
    }

    Figures run()
    {
        m_customers = m_opens.customers();
        if (!m_customers || m_opens.opens() != 1)
            giveUp(QStringLiteral("CDS_Cust could not be watched before it opened"));
        if (m_customers->rowCount() < 3 * m_actions)
            giveUp(QStringLiteral(
                       "the list holds %1 customers, too few for %2 actions (three times as many are needed)")
                       .arg(m_customers->rowCount())
                       .arg(m_actions));
        m_figures[QStringLiteral("rows")] = m_customers->rowCount();

        firstPaints();
        scrolls();
        prepareBareUpdates();
        ticks();
        m_figures[QStringLiteral("selected_after_ticks")] = double(count(*m_check, kSelected));
        m_figures[QStringLiteral("selected_in_range_after_ticks")] =
            double(count(*m_check, kSelectedInRange, QStringLiteral("Y"), m_lastId));
        findSteps();
        tickAllMatches();

        // Closing the window writes the tick still pending on the last row.
        m_window.close();
        if (m_window.isVisible())
            giveUp(QStringLiteral("the window did not close"));
        m_figures[QStringLiteral("selected_after_close")] = double(count(*m_check, kSelected));
        m_check.reset();
        m_connection.reset();
        return m_figures;
    }

private:
    /// From the list's open finishing to the end of the grid's first paint after it: at start-up
    /// (the window still to be shown, the store's record still to be read), then on two view
    /// switches, each re-querying the list.
    void firstPaints()
    {
        const double opened = m_opens.openedAt();
        const ViewportPaints::Round first =
            m_paints->waitForRound(opened, false, QStringLiteral("after start-up"));
        m_figures[QStringLiteral("paint_startup")] = first.done - opened;
        // Where the start-up's time goes: the rest of the window's loading, showing it, its paint.
        m_figures[QStringLiteral("startup_built")] = m_built - opened;
        m_figures[QStringLiteral("startup_shown")] = m_shown->at() - m_built;
        m_figures[QStringLiteral("startup_paint_start")] = first.start - m_shown->at();
        m_figures[QStringLiteral("startup_painting")] = first.done - first.start;
        const auto switchTo = [&](const QString& caption, const QString& key) {
            const int opensBefore = m_opens.opens();
            viewItem(m_window, caption)->click();
            if (m_opens.opens() != opensBefore + 1)
                giveUp(QStringLiteral("choosing \"%1\" did not reopen the list").arg(caption));
            const double opened = m_opens.openedAt();
            m_figures[QStringLiteral("paint_") + key] =
                m_paints->waitForRound(opened, false, QStringLiteral("after \"%1\"").arg(caption)).done -
                opened;
            m_figures[QStringLiteral("rows_") + key] = m_customers->rowCount();
        };
        switchTo(QStringLiteral("未選"), QStringLiteral("unselected"));
        switchTo(QStringLiteral("全部"), QStringLiteral("all"));
    }

    /// Ctrl+End through the grid's own key handling, until the viewport has painted the last
    /// row; Ctrl+Home back likewise.
    void scrolls()
    {
        const int last = m_customers->rowCount() - 1;
        const auto rowShown = [this](int row) {
            const int y = m_grid->rowViewportPosition(row);
            return y >= 0 && y < m_grid->viewport()->height();
        };
        const auto press = [&](int target, const QString& what) {
            m_paints->setProbe([=] { return rowShown(target); });
            const double start = now();
            QTest::keyClick(m_grid, target == 0 ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
            const double took = m_paints->waitForRound(start, true, what).done - start;
            m_paints->setProbe({});
            if (m_customers->currentRow() != target || m_grid->currentIndex().row() != target)
                giveUp(QStringLiteral("%1 left row %2 current in the list, %3 in the grid")
                           .arg(what)
                           .arg(m_customers->currentRow())
                           .arg(m_grid->currentIndex().row()));
            return took;
        };
        if (m_customers->currentRow() != 0)
            giveUp(QStringLiteral("the reopened list is not on its first row"));
        for (int trial = 1; trial <= kScrollTrials; ++trial) {
            m_figures[QStringLiteral("scroll_end_%1").arg(trial)] =
                press(last, QStringLiteral("the last row after Ctrl+End"));
            m_figures[QStringLiteral("scroll_home_%1").arg(trial)] =
                press(0, QStringLiteral("the first row after Ctrl+Home"));
        }
    }

    /// The bare UPDATEs' connection and rows. Each UPDATE is what the write-back sends for a
    /// tick, on a connection of its own, setting the flag to "N" on a row the clicks never
    /// touch (rows after theirs): neither side then starts from rows the other has just
    /// written, nor from the old row versions that the other leaves Firebird to collect.
    /// For comparison, as many again are timed back to back first, on rows of their own.
    void prepareBareUpdates()
    {
        const ds::Field& id = m_customers->fieldByName(QStringLiteral("CUST_ID"));
        for (int row = m_actions; row < 3 * m_actions; ++row)
            m_bareIds << m_customers->text(row, id);
        m_lastId = m_customers->text(m_actions - 1, id);

        m_connection = std::make_unique<dbx::SqlConnection>(QStringLiteral("SQLConnection2"));
        LayerFetch::connect(*m_connection, m_settingsDir);
        m_check = std::make_unique<dbx::SqlQuery>(QStringLiteral("SQLQuery3"), m_connection.get());
        m_bare = std::make_unique<dbx::SqlQuery>(QStringLiteral("SQLQuery4"), m_connection.get());
        if (count(*m_check, kSelected) != 0)
            giveUp(QStringLiteral("the demo database already has selected customers"));

        double backToBack = 0;
        for (int i = m_actions; i < 2 * m_actions; ++i)
            backToBack += bareUpdate(i).first;
        m_figures[QStringLiteral("bare_back_to_back_total")] = backToBack;
    }

    /// One bare UPDATE, set anew and committing on its own as the write-back does for every
    /// posted row; returns its time and CPU time.
    std::pair<double, double> bareUpdate(int i)
    {
        const double cpuBefore = ProcessUsage::cpuSeconds();
        const double before = now();
        m_bare->close();
        m_bare->clearSql();
        m_bare->setSql(kUpdate);
        m_bare->paramByName(QStringLiteral("SELECT_YN")).setAsString(QStringLiteral("N"));
        m_bare->paramByName(QStringLiteral("CUST_ID")).setAsString(m_bareIds.at(i));
        m_bare->execSql();
        return {now() - before, ProcessUsage::cpuSeconds() - cpuBefore};
    }

    /// Rows 0.. clicked in turn on their check box: each click on the next row's box posts the
    /// row before it (the write-back) and ticks the new one. Timed from the press to the end of
    /// the viewport's paint after it; rows are brought into view between actions. A bare UPDATE
    /// goes before each click, so that both meet the disk and Firebird's background work alike.
    void ticks()
    {
        const int column = m_grid->columnOf(QStringLiteral("SELECT_YN"));
        if (column < 0)
            giveUp(QStringLiteral("the grid shows no SELECT_YN column"));
        const ds::Field& flag = m_customers->fieldByName(QStringLiteral("SELECT_YN"));
        QAbstractItemModel* model = m_grid->model();
        QWidget* viewport = m_grid->viewport();

        QList<double> clicks;
        QList<double> actions;
        QList<double> bare;
        double bareCpu = 0;
        double between = 0;
        double ticksCpu = 0;
        for (int row = 0; row < m_actions; ++row) {
            const auto [bareTime, bareCpuTime] = bareUpdate(row);
            bare << bareTime;
            bareCpu += bareCpuTime;

            const QModelIndex box = model->index(row, column);
            if (!viewport->rect().contains(m_grid->visualRect(box))) {
                const double scrolled = now();
                m_grid->scrollTo(box, QAbstractItemView::PositionAtTop);
                m_paints->waitForRound(scrolled, false, QStringLiteral("row %1 scrolled into view").arg(row));
                between += now() - scrolled;
            }
            const QPoint centre = m_grid->visualRect(box).center();
            if (!viewport->rect().contains(centre))
                giveUp(QStringLiteral("the check box of row %1 is not in view").arg(row));

            const double cpuPressed = ProcessUsage::cpuSeconds();
            const double pressed = now();
            QTest::mouseClick(viewport, Qt::LeftButton, {}, centre);
            const double clicked = now();
            const double painted =
                m_paints->waitForRound(pressed, false, QStringLiteral("row %1 after its click").arg(row))
                    .done;
            ticksCpu += ProcessUsage::cpuSeconds() - cpuPressed;
            clicks << clicked - pressed;
            actions << painted - pressed;

            if (m_customers->currentRow() != row || m_customers->state() != ds::ClientDataSet::State::Edit ||
                m_customers->text(row, flag) != QLatin1String("Y"))
                giveUp(QStringLiteral("the click on row %1 left row %2 current, reading \"%3\"")
                           .arg(row)
                           .arg(m_customers->currentRow())
                           .arg(m_customers->text(m_customers->currentRow(), flag)));
        }
        m_figures[QStringLiteral("ticks_total")] = std::accumulate(actions.cbegin(), actions.cend(), 0.0);
        m_figures[QStringLiteral("ticks_cpu")] = ticksCpu;
        m_figures[QStringLiteral("ticks_between")] = between;
        m_figures[QStringLiteral("bare_total")] = std::accumulate(bare.cbegin(), bare.cend(), 0.0);
        m_figures[QStringLiteral("bare_cpu")] = bareCpu;
        m_figures[QStringLiteral("bare_median")] = BenchReport::median(bare);
        m_figures[QStringLiteral("bare_max")] = *std::max_element(bare.cbegin(), bare.cend());
        m_figures[QStringLiteral("tick_mean")] =
            std::accumulate(actions.cbegin(), actions.cend(), 0.0) / double(actions.size());
        m_figures[QStringLiteral("tick_median")] = BenchReport::median(actions);
        m_figures[QStringLiteral("tick_max")] = *std::max_element(actions.cbegin(), actions.cend());
        m_figures[QStringLiteral("click_mean")] =
            std::accumulate(clicks.cbegin(), clicks.cend(), 0.0) / double(clicks.size());
        m_figures[QStringLiteral("click_median")] = BenchReport::median(clicks);
    }

    /// Ctrl+F, the text typed into the box and where to look chosen (0: every field).
    FindBox* openFindBox(const QString& text, int scope)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_grid, Qt::Key_F,
                        Qt::ControlModifier);
        auto* box = m_window.findChild<FindBox*>(QStringLiteral("FindBox"));
        if (!box || !box->isVisible())
            giveUp(QStringLiteral("Ctrl+F did not open the find box"));
        auto* field = box->findChild<QLineEdit*>(QStringLiteral("findText"));
        field->selectAll();
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), {});
        auto* scopes = box->findChild<QComboBox*>(QStringLiteral("findScope"));
        QTest::keyClick(scopes, Qt::Key_Home);
        for (int i = 0; i < scope; ++i)
            QTest::keyClick(scopes, Qt::Key_Down);
        if (field->text() != text || scopes->currentIndex() != scope)
            giveUp(QStringLiteral("the find box did not take \"%1\"").arg(text));
        return box;
    }

    /// One find step: a key in the box's text field, until the viewport has painted the row it
    /// moved to. Returns the time.
    double findStep(FindBox* box, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& what)
    {
        auto* field = box->findChild<QLineEdit*>(QStringLiteral("findText"));
        const int before = m_customers->currentRow();
        m_paints->setProbe([this, before] {
            const int row = m_customers->currentRow();
            const int y = m_grid->rowViewportPosition(row);
            return row != before && y >= 0 && y < m_grid->viewport()->height();
        });
        const double start = now();
        QTest::keyClick(field, key, modifiers);
        const double took = m_paints->waitForRound(start, true, what).done - start;
        m_paints->setProbe({});
        return took;
    }

    /// Opening the find box (which folds every customer's searched texts once) and find steps.
    void findSteps()
    {
        // The last click's tick is written first: the first find would post it on its way.
        m_customers->checkBrowseMode();
        const ds::Field& id = m_customers->fieldByName(QStringLiteral("CUST_ID"));
        FindBox* box = nullptr;
        QList<double> numbers;
        for (double at : kFindNumbersAt) {
            const QString number = m_customers->text(int(m_customers->rowCount() * at), id);
            const double opening = now();
            box = openFindBox(number, 0);
            if (numbers.isEmpty())
                m_figures[QStringLiteral("find_open")] = now() - opening;
            numbers << findStep(box, Qt::Key_Return, {}, QStringLiteral("the customer %1").arg(number));
            if (m_customers->text(m_customers->currentRow(), id) != number)
                giveUp(QStringLiteral("finding %1 reached %2")
                           .arg(number, m_customers->text(m_customers->currentRow(), id)));
        }
        m_figures[QStringLiteral("find_number_first")] = numbers.constFirst();
        m_figures[QStringLiteral("find_number_median")] = BenchReport::median(numbers);

        openFindBox(kFindDistrict, 0);
        QList<double> next;
        next << findStep(box, Qt::Key_Return, {}, QStringLiteral("the first match"));
        for (int i = 1; i < kFindNextSteps; ++i)
            next << findStep(box, Qt::Key_F3, {}, QStringLiteral("match %1").arg(i + 1));
        QList<double> previous;
        for (int i = 0; i < kFindPreviousSteps; ++i)
            previous << findStep(box, Qt::Key_F3, Qt::ShiftModifier, QStringLiteral("a previous match"));
        m_figures[QStringLiteral("find_next_median")] = BenchReport::median(next);
        m_figures[QStringLiteral("find_next_max")] = BenchReport::highest(next);
        m_figures[QStringLiteral("find_previous_median")] = BenchReport::median(previous);
        m_figures[QStringLiteral("find_previous_max")] = BenchReport::highest(previous);

        openFindBox(kFindNothing, 0);
        const int before = m_customers->currentRow();
        const double start = now();
        QTest::keyClick(box->findChild<QLineEdit*>(QStringLiteral("findText")), Qt::Key_Return);
        m_figures[QStringLiteral("find_nothing")] = now() - start;
        if (box->note().isEmpty() || m_customers->currentRow() != before)
            giveUp(QStringLiteral("\"%1\" was found").arg(kFindNothing));
    }

    /// UPDATEs of the given customers' flags, back to back, each set anew and committing on its
    /// own; returns their time.
    double bareUpdates(const QStringList& ids, const QString& flag)
    {
        const double start = now();
        for (const QString& id : ids) {
            m_bare->close();
            m_bare->clearSql();
            m_bare->setSql(kUpdate);
            m_bare->paramByName(QStringLiteral("SELECT_YN")).setAsString(flag);
            m_bare->paramByName(QStringLiteral("CUST_ID")).setAsString(id);
            m_bare->execSql();
        }
        return now() - start;
    }

    /// "全部勾選" over 1,000 matches, from the answer "是" to the run's end, beside bare UPDATEs
    /// of the same customers before it (to "N", as they are) and after it (back to "N").
    void tickAllMatches()
    {
        const ds::Field& id = m_customers->fieldByName(QStringLiteral("CUST_ID"));
        QStringList ids;
        for (int row = 0; row < m_customers->rowCount(); ++row)
            if (m_customers->text(row, id).contains(kTickAllNumber))
                ids << m_customers->text(row, id);
        if (ids.size() != kTickAllMatches)
            giveUp(QStringLiteral("%1 customers hold \"%2\" in their number; the benchmark needs the demo "
                                  "database's %3")
                       .arg(ids.size())
                       .arg(kTickAllNumber)
                       .arg(kTickAllMatches));
        m_figures[QStringLiteral("tick_all_bare_before")] = bareUpdates(ids, QStringLiteral("N"));

        FindBox* box = openFindBox(kTickAllNumber, 1);
        double answered = 0;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!question || !question->button(QMessageBox::Yes) || answered > 0)
                return;
            answered = now();
            question->button(QMessageBox::Yes)->click();
        });
        answer.start(1);
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("tickAll")), Qt::LeftButton);
        const double done = now();
        answer.stop();
        if (answered == 0)
            giveUp(QStringLiteral("全部勾選 asked nothing"));
        m_figures[QStringLiteral("tick_all")] = done - answered;
        const qlonglong ticked = countBetween(ids.constFirst(), ids.constLast());
        if (ticked != kTickAllMatches)
            giveUp(QStringLiteral("全部勾選 left %1 of the %2 matches ticked (%3)")
                       .arg(ticked)
                       .arg(kTickAllMatches)
                       .arg(box->note()));
        m_figures[QStringLiteral("tick_all_bare_after")] = bareUpdates(ids, QStringLiteral("N"));
    }

    qlonglong countBetween(const QString& first, const QString& last)
    {
        m_check->close();
        m_check->clearSql();
        m_check->setSql(kSelectedBetween);
        m_check->paramByName(QStringLiteral("FIRST_ID")).setAsString(first);
        m_check->paramByName(QStringLiteral("LAST_ID")).setAsString(last);
        m_check->open();
        const qlonglong value = m_check->value(0, 0).toLongLong();
        m_check->close();
        return value;
    }

    TFormKovrin& m_window;
    double m_built;
    ListOpenWatch& m_opens;
    QString m_settingsDir;
    int m_actions;
    grid::DBGrid* m_grid = nullptr;
    ViewportPaints* m_paints = nullptr;
    FirstShow* m_shown = nullptr;
    ds::ClientDataSet* m_customers = nullptr;
    std::unique_ptr<dbx::SqlConnection> m_connection;
    std::unique_ptr<dbx::SqlQuery> m_check;
    std::unique_ptr<dbx::SqlQuery> m_bare;
    QStringList m_bareIds;
    QString m_lastId;
    Figures m_figures;
};

int runGridTask(int argc, char** argv)
{
    taskClock.start();
    kovrin::Application app(argc, argv);
    const QCommandLineParser& parser = BenchMain::parse(app);
    const QString settingsDir = parser.value(QStringLiteral("settings"));
    const int actions = std::max(1, parser.value(QStringLiteral("actions")).toInt());
    // 全部勾選's question is answered by the task; its progress dialog needs no answer.
    watchForMessageBoxes([](QWidget* modal) {
        const auto* box = qobject_cast<QMessageBox*>(modal);
        return qobject_cast<QProgressDialog*>(modal) || (box && box->button(QMessageBox::Yes));
    });
    ListOpenWatch opens;

    Figures figures;
    const int exitCode = runMainWindow([&] {
        auto window = std::make_unique<TFormKovrin>();
        auto task = std::make_shared<GridTask>(*window, now(), opens, settingsDir, actions);
        QTimer::singleShot(0, window.get(), [task, &figures] {
            try {
                figures = task->run();
            } catch (const std::exception& e) {
                giveUp(QString::fromUtf8(e.what()));
            }
        });
        return window;
    });
    if (exitCode != 0)
        giveUp(QStringLiteral("the program ended with exit code %1").arg(exitCode));
    if (!figures.contains(QStringLiteral("selected_after_close")))
        giveUp(QStringLiteral("the window closed before it was measured"));
    ChildRun::report(figures);
    return 0;
}

// The whole benchmark --------------------------------------------------------------------------

/// The runs' values of a figure: the single value, or the median with the best and worst.
QString over(const QList<Figures>& runs, const QString& key, bool asSeconds = false)
{
    return BenchReport::spread(BenchReport::valuesOf(runs, key), asSeconds);
}

double medianOf(const QList<Figures>& runs, const QString& key)
{
    return BenchReport::median(BenchReport::valuesOf(runs, key));
}

QString label(const QString& text)
{
    return BenchReport::label(text, 40);
}

QString goalMs(double seconds, double limitMs)
{
    return QStringLiteral("   ") + BenchReport::goal(seconds * 1000.0, limitMs) + QStringLiteral(" (ms)");
}

void printFind(const QList<Figures>& runs)
{
    const Figures& any = runs.constFirst();
    line(QStringLiteral(
             "Find box over %1 customers (a key in the box until the viewport has painted the row):")
             .arg(any.value(QStringLiteral("rows_all"))));
    line(label(QStringLiteral("Ctrl+F, folding the searched texts")) +
         over(runs, QStringLiteral("find_open")) + QStringLiteral(" (once per load of the list)"));
    line(label(QStringLiteral("Enter on 3 customer numbers")) +
         over(runs, QStringLiteral("find_number_median")) +
         QStringLiteral(" median; the first, near the end, %1")
             .arg(BenchReport::milliseconds(medianOf(runs, QStringLiteral("find_number_first")))) +
         goalMs(medianOf(runs, QStringLiteral("find_number_median")), 30));
    line(label(QStringLiteral("\"%1\", Enter then F3 (%2 steps)").arg(kFindDistrict).arg(kFindNextSteps)) +
         over(runs, QStringLiteral("find_next_median")) +
         QStringLiteral(" median, slowest %1")
             .arg(BenchReport::milliseconds(
                 BenchReport::highest(BenchReport::valuesOf(runs, QStringLiteral("find_next_max"))))) +
         goalMs(BenchReport::highest(BenchReport::valuesOf(runs, QStringLiteral("find_next_max"))), 30));
    line(label(QStringLiteral("Shift+F3 (%1 steps)").arg(kFindPreviousSteps)) +
         over(runs, QStringLiteral("find_previous_median")) +
         QStringLiteral(" median, slowest %1")
             .arg(BenchReport::milliseconds(
                 BenchReport::highest(BenchReport::valuesOf(runs, QStringLiteral("find_previous_max"))))) +
         goalMs(BenchReport::highest(BenchReport::valuesOf(runs, QStringLiteral("find_previous_max"))), 30));
    line(label(QStringLiteral("a text found nowhere, every field")) +
         over(runs, QStringLiteral("find_nothing")));

    line(QStringLiteral("全部勾選 over %1 matches (\"%2\" in 客戶代號), from the answer to the end:")
             .arg(kTickAllMatches)
             .arg(kTickAllNumber));
    const double tickAll = medianOf(runs, QStringLiteral("tick_all"));
    const double bare = (medianOf(runs, QStringLiteral("tick_all_bare_before")) +
                         medianOf(runs, QStringLiteral("tick_all_bare_after"))) /
                        2;
    line(label(QStringLiteral("all ticks")) + over(runs, QStringLiteral("tick_all"), true) +
         QStringLiteral(" (%1 per customer)").arg(BenchReport::milliseconds(tickAll / kTickAllMatches)));
    line(label(QStringLiteral("bare UPDATEs of the same rows")) +
         QStringLiteral("%1 before, %2 after (%3 per update)")
             .arg(BenchReport::seconds(medianOf(runs, QStringLiteral("tick_all_bare_before"))),
                  BenchReport::seconds(medianOf(runs, QStringLiteral("tick_all_bare_after"))),
                  BenchReport::milliseconds(bare / kTickAllMatches)));
    line(label(QStringLiteral("全部勾選 / bare UPDATEs")) + BenchReport::ratio(tickAll / bare) +
         QStringLiteral("   ") + BenchReport::goal(tickAll / bare, 1.3));
}

void printRuns(const QList<Figures>& runs, int actions)
{
    const Figures& any = runs.constFirst();
    line();
    line(QStringLiteral("List opened to the grid's first paint (the open's end to the viewport painted):"));
    line(label(QStringLiteral("at start-up, %1 customers").arg(any.value(QStringLiteral("rows")))) +
         over(runs, QStringLiteral("paint_startup")) +
         goalMs(medianOf(runs, QStringLiteral("paint_startup")), 100));
    line(label(QStringLiteral("  rest of the window's loading")) +
         over(runs, QStringLiteral("startup_built")));
    line(label(QStringLiteral("  showing the window")) + over(runs, QStringLiteral("startup_shown")));
    line(label(QStringLiteral("  until the viewport's paint starts")) +
         over(runs, QStringLiteral("startup_paint_start")));
    line(label(QStringLiteral("  painting, to the event loop back")) +
         over(runs, QStringLiteral("startup_painting")));
    line(
        label(
            QStringLiteral("view \"未選\", %1 customers").arg(any.value(QStringLiteral("rows_unselected")))) +
        over(runs, QStringLiteral("paint_unselected")) +
        goalMs(medianOf(runs, QStringLiteral("paint_unselected")), 100));
    line(label(QStringLiteral("view \"全部\", %1 customers").arg(any.value(QStringLiteral("rows_all")))) +
         over(runs, QStringLiteral("paint_all")) + goalMs(medianOf(runs, QStringLiteral("paint_all")), 100));

    line(QStringLiteral("Scrolling (a key press until the viewport has painted the row):"));
    for (int trial = 1; trial <= kScrollTrials; ++trial) {
        const QString end = QStringLiteral("scroll_end_%1").arg(trial);
        line(label(QStringLiteral("Ctrl+End, first row to last (%1)").arg(trial)) + over(runs, end) +
             goalMs(medianOf(runs, end), 50));
        line(label(QStringLiteral("Ctrl+Home, back to the first (%1)").arg(trial)) +
             over(runs, QStringLiteral("scroll_home_%1").arg(trial)));
    }

    line(QStringLiteral(
             "Tick-and-leave, %1 clicks on the check boxes of rows 0 to %2 (each posting the row before):")
             .arg(actions)
             .arg(actions - 1));
    line(label(QStringLiteral("all actions")) + over(runs, QStringLiteral("ticks_total"), true) +
         QStringLiteral(" (bringing rows into view between them %1)")
             .arg(BenchReport::seconds(medianOf(runs, QStringLiteral("ticks_between")))));
    line(label(QStringLiteral("per action, press to painted")) + over(runs, QStringLiteral("tick_mean")) +
         QStringLiteral(" mean; median %1, slowest %2")
             .arg(BenchReport::milliseconds(medianOf(runs, QStringLiteral("tick_median"))),
                  BenchReport::milliseconds(medianOf(runs, QStringLiteral("tick_max")))));
    line(label(QStringLiteral("of which the click handling")) + over(runs, QStringLiteral("click_mean")) +
         QStringLiteral(" mean; median %1")
             .arg(BenchReport::milliseconds(medianOf(runs, QStringLiteral("click_median")))));
    line(label(QStringLiteral("bare UPDATE through the layer")) +
         QStringLiteral("%1 per update (%2 in all; median %3, slowest %4)")
             .arg(BenchReport::milliseconds(medianOf(runs, QStringLiteral("bare_total")) / actions),
                  BenchReport::seconds(medianOf(runs, QStringLiteral("bare_total"))),
                  BenchReport::milliseconds(medianOf(runs, QStringLiteral("bare_median"))),
                  BenchReport::milliseconds(medianOf(runs, QStringLiteral("bare_max")))));
    const double ratio = medianOf(runs, QStringLiteral("tick_mean")) /
                         (medianOf(runs, QStringLiteral("bare_total")) / actions);
    line(label(QStringLiteral("tick-and-leave / bare UPDATE")) + BenchReport::ratio(ratio) +
         QStringLiteral("   ") + BenchReport::goal(ratio, 1.2));
    // Back to back, the UPDATEs run on a warm cache and an idle disk that no click has.
    const double backToBack = medianOf(runs, QStringLiteral("bare_back_to_back_total")) / actions;
    line(label(QStringLiteral("  bare UPDATEs back to back")) +
         QStringLiteral("%1 per update; tick-and-leave / that %2")
             .arg(BenchReport::milliseconds(backToBack),
                  BenchReport::ratio(medianOf(runs, QStringLiteral("tick_mean")) / backToBack)));
    // The process's CPU time says the same with less of the machine's other work in it.
    const double tickCpu = medianOf(runs, QStringLiteral("ticks_cpu")) / actions;
    const double bareCpu = medianOf(runs, QStringLiteral("bare_cpu")) / actions;
    line(label(QStringLiteral("CPU per tick-and-leave, per bare UPDATE")) +
         QStringLiteral("%1, %2: %3 times")
             .arg(BenchReport::milliseconds(tickCpu), BenchReport::milliseconds(bareCpu),
                  BenchReport::ratio(tickCpu / bareCpu)));
    printFind(runs);
    for (const Figures& f : runs)
        line(label(QStringLiteral("customers reading \"Y\"")) +
             QStringLiteral("%1 after the clicks (%2 of them among the clicked rows), %3 after closing the "
                            "window")
                 .arg(f.value(QStringLiteral("selected_after_ticks")))
                 .arg(f.value(QStringLiteral("selected_in_range_after_ticks")))
                 .arg(f.value(QStringLiteral("selected_after_close"))));
}

void checkSelected(const Figures& run, int actions)
{
    const double afterTicks = run.value(QStringLiteral("selected_after_ticks"));
    const double inRange = run.value(QStringLiteral("selected_in_range_after_ticks"));
    const double afterClose = run.value(QStringLiteral("selected_after_close"));
    // The last row clicked is still being edited until the window closes and writes it.
    if ((afterTicks != actions - 1 && afterTicks != actions) || inRange != afterTicks ||
        afterClose != actions)
        throw kovrin::Exception(QStringLiteral("after %1 clicks %2 customers read \"Y\" (%3 of the clicked "
                                               "ones), and %4 after closing the window; expected %5, then %1")
                                    .arg(actions)
                                    .arg(afterTicks)
                                    .arg(inRange)
                                    .arg(afterClose)
                                    .arg(actions - 1));
}

int runBenchmarks(const QCommandLineParser& parser)
{
    const QString database = BenchMain::database(parser);
    const int repeat = std::max(1, parser.value(QStringLiteral("repeat")).toInt());
    const int actions = std::max(1, parser.value(QStringLiteral("actions")).toInt());

    line(QStringLiteral("Grid benchmark: the window's customer grid in-process (QT_QPA_PLATFORM=offscreen), "
                        "driven with QTest mouse and key events, embedded engine."));
    line(QStringLiteral("Database: %1 (%2), a scratch copy for each run")
             .arg(database, BenchReport::megabytes(double(QFileInfo(database).size()))));
    line(QStringLiteral("Bare UPDATE: \"%1\" (what a tick sends) on a second connection of the same process, "
                        "setting \"N\" on rows the clicks never touch, one before each click (and as many "
                        "again back to back before the clicks, for comparison).")
             .arg(kUpdate.trimmed()));
    if (!qEnvironmentVariable("KOVRIN_BENCH_SERVER").isEmpty())
        line(QStringLiteral("(No runs through the server: the grid is measured on the embedded engine.)"));

    QList<Figures> runs;
    for (int i = 0; i < repeat; ++i) {
        const QString copy = DatabaseFiles::copyBeside(database, QStringLiteral("grid-scratch"));
        const auto removeCopy = qScopeGuard([&] { QFile::remove(copy); });
        BenchSettings settings(copy, QString(), QString());
        if (!settings.isValid() || !settings.registerPerUser())
            throw kovrin::Exception(settings.error());
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.configHome());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const Figures run =
            ChildRun::run({QStringLiteral("--task"), QStringLiteral("grid"), QStringLiteral("--settings"),
                           settings.settingsDir(), QStringLiteral("--actions"), QString::number(actions)},
                          environment);
        checkSelected(run, actions);
        runs << run;
    }
    printRuns(runs, actions);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    return BenchMain::main(
        argc, argv,
        {.name = QStringLiteral("grid_bench"),
         .description = QStringLiteral(
             "Times the customer grid of the window over every customer: the list opened to the grid's "
             "first paint, Ctrl+End to the last row, and tick-and-leave clicks beside single UPDATEs "
             "through the database layer. Embedded engine, on a scratch copy of the database."),
         .options =
             {
                 BenchMain::databaseOption(),
                 {QStringLiteral("repeat"), QStringLiteral("Runs, each on a fresh copy (default 1)."),
                  QStringLiteral("n"), QStringLiteral("1")},
                 {QStringLiteral("actions"),
                  QStringLiteral("Tick-and-leave actions, and bare updates, per run (default 1000)."),
                  QStringLiteral("n"), QStringLiteral("1000")},
                 // Used when the benchmark starts itself for one run.
                 {QStringLiteral("task"), QStringLiteral("(internal) One run."), QStringLiteral("name")},
                 {QStringLiteral("settings"), QStringLiteral("(internal) The settings folder."),
                  QStringLiteral("dir")},
             },
         .run = runBenchmarks,
         // The grid task makes the program's own application object.
         .ownApplicationTasks = {{QStringLiteral("grid"), runGridTask}}});
}
