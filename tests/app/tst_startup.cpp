/*
 * Starts, uses and closes the main window against a database of its own per test, and checks what
 * is listed, which boxes appear, the exit code and what is stored afterwards. Most tests build a
 * Site, then pass a lambda to runProgram(), which calls it from the event loop once the window is
 * up. The lambda has to close the window, or runProgram() doesn't return, and it copies what it
 * sees into locals that are compared afterwards. The signal tests need a separate process: one
 * starts the program file, the other starts this executable again with --pending-tick, which
 * main() handles before any test runs.
 */
#include "CustomerTables.h"
#include "ProgramFolder.h"
#include "TestDatabase.h"
#include "UserSettings.h"
#include "app/FrmKovrin.h"
#include "app/Startup.h"
#include "dataset/ClientDataSet.h"
#include "shell/Application.h"
#include "shell/RadioGroup.h"
#include "shell/SpeedButton.h"

#include "ModalAnswerer.h"
#include "grid/DBGrid.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;
using ds::ClientDataSet;

namespace {

// Inserted out of order, so a list in number order shows that the query sorts. The flags cover the
// cases that the views tell apart: "Y" on C001, none on C002, "N" on C003 and a lower-case "y" on
// C004.
QString customers()
{
    using namespace CustomerTables;
    return createCustomer() + insertCustomer(u"C003"_s, u"永豐五金行"_s, u"N"_s) +
           insertCustomer(u"C001"_s, u"台灣精密工業"_s, u"Y"_s, u"老客戶"_s) +
           insertCustomer(u"C002"_s, u"陳美玲"_s) + insertCustomer(u"C004"_s, u"大同文具"_s, u"y"_s);
}

// One row of 26 values, 店0 to 店25. Each value carries its column's index, so a shifted or missing
// column shows up as the wrong number.
QString storeChoice()
{
    QStringList row;
    for (int i = 0; i < 26; ++i)
        row << u"店%1"_s.arg(i);
    return CustomerTables::createStoreChoice(26, {row});
}

/// A site: a database named in the per-user settings.
struct Site
{
    // Each member is built from the one before it, so the order of declaration matters. They go in
    // reverse, the settings first and the database last.
    TestDatabase db;
    ProgramFolder folder{db};
    UserSettings settings{folder};
    explicit Site(const QString& script) : db(script) {}
};

// Dereferenced without a check, so it may be called only while the window exists. The reference
// dies with the window.
ClientDataSet& customerList(const QWidget& window)
{
    return *window.findChild<ClientDataSet*>(u"CDS_Cust"_s);
}

// Reads the rows the dataset holds now, so after a view switch it shows what the new query
// returned.
QStringList listedIds(const QWidget& window)
{
    const ClientDataSet& list = customerList(window);
    QStringList ids;
    for (int r = 0; r < list.rowCount(); ++r)
        ids << list.text(r, list.fieldByName(u"CUST_ID"_s));
    return ids;
}

// The item counts from zero in the order of the radio buttons: 0 is 全部, 1 已選 and 2 未選.
void chooseView(const QWidget& window, int item)
{
    auto* group = window.findChild<kovrin::RadioGroup*>(u"RadioGroup1"_s);
    QRadioButton* button = group->findChildren<QRadioButton*>().at(item);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

/// Runs the program as main() does and, once its window is shown and no box is up, hands the
/// window to `whileRunning`; returns the exit code.
int runProgram(const std::function<void(TFormKovrin&)>& whileRunning)
{
    // The timer is set up before the program starts, because runMainWindow() returns only at the
    // end. Its event loop is what makes the timer fire.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // FormKovrin is null until the window is built, and stays so if loading fails, in which
        // case whileRunning is never called. The modal check holds it back while a start-up
        // message is still waiting for its OK.
        if (FormKovrin && FormKovrin->isVisible() && !QApplication::activeModalWidget()) {
            // Stopped before the call: whileRunning may open boxes or wait, both of which run
            // event loops in which the timer would fire again and start it a second time.
            poll.stop();
            whileRunning(*FormKovrin);
        }
    });
    poll.start(10);
    // Passes a function and not a window, so that the window is built inside runMainWindow() and
    // errors while loading go through its handling.
    return runMainWindow([] { return std::make_unique<TFormKovrin>(); });
}

/// The window's grid, driven as the operator drives it.
struct GridAt
{
    grid::DBGrid* grid;
    explicit GridAt(const QWidget& window) : grid(window.findChild<grid::DBGrid*>(u"wwDBGrid1"_s)) {}
    QModelIndex index(int row, const char* field) const
    {
        // Looks the column up by field name, so the tests don't depend on the order of the
        // columns.
        return grid->model()->index(row, grid->columnOf(QString::fromLatin1(field)));
    }
    void click(int row, const char* field) const
    {
        // A cell outside the visible part has a rectangle outside the viewport, and a click there
        // would miss it. Scrolling comes first for that reason.
        grid->scrollTo(index(row, field));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index(row, field)).center());
    }
    static void type(const QString& text)
    {
        // Sends the text as key events to the current focus widget, which may change after the
        // first character when an editor opens.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), {});
    }
};

// QVERIFY leaves only this function when it fails. The caller goes on, though the test is already
// marked as failed.
void activate(QWidget& window)
{
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

/// Closes the window the way named: "exit button", "close box" or "Alt+F4".
void closeBy(TFormKovrin& window, const QString& how)
{
    // Any name other than the first two ends up as Alt+F4, so a misspelt one would quietly test
    // the keyboard way.
    if (how == u"exit button"_s)
        QTest::mouseClick(window.findChild<kovrin::SpeedButton*>(u"SpeedButton2"_s), Qt::LeftButton);
    else if (how == u"close box"_s)
        window.windowHandle()->close(); // what the platform does for a click on the close box
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::AltModifier);
}

// Joins both columns into one string, such as "Y|老客戶", with <null> for a column without a value,
// so one comparison covers both. The coalesce calls are needed because joining with a null gives
// null in SQL. A customer that doesn't exist gives an empty string.
QString storedFlagAndMemo(TestDatabase& db, const QString& id)
{
    return db
        .column(
            u"select coalesce(trim(SELECT_YN), '<null>') || '|' || coalesce(cast(SMEMO2 as varchar(100)), "
            u"'<null>') from CUSTOMER where CUST_ID = '%1'"_s.arg(id))
        .value(0);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // Must come before the first Site, whose settings are then kept out of the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void startsWithEveryCustomerByNumber()
    {
        Site site(customers() + storeChoice());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        // Presses OK on message boxes and keeps a record of them, so an unexpected box fails the
        // count below instead of blocking the run.
        ModalAnswerer boxes(ModalAnswerer::AcknowledgeMessageBoxes);
        QStringList ids;
        QString command;
        int chosen = -1;
        bool storeRecordFilled = false;
        // The lambda only collects. The window is gone when runProgram() returns, so the values
        // have to be copied out while it is up.
        const int exitCode = runProgram([&](TFormKovrin& window) {
            ids = listedIds(window);
            command = customerList(window).commandText();
            chosen = window.findChild<kovrin::RadioGroup*>(u"RadioGroup1"_s)->itemIndex();
            const auto* store = window.findChild<ClientDataSet*>(u"CDS"_s);
            // Field 25 is the last of the 26, so its value shows that the whole record was read.
            storeRecordFilled = store->rowCount() == 1 && store->text(0, store->field(25)) == u"店25"_s;
            window.close();
        });
        QCOMPARE(exitCode, 0);
        QCOMPARE(boxes.seen().size(), 0);
        QCOMPARE(ids, u"C001 C002 C003 C004"_s.split(u' '));
        QCOMPARE(command, QString()); // the list opened on its own statement: no view switch ran
        QCOMPARE(chosen, 0);
        QVERIFY(storeRecordFilled);
    }

    void failuresWhileLoadingEndTheStartUp_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("database"); // another Database setting
        QTest::addColumn<QString>("secondLine");
        // The script is empty because the settings point to another path, so the site's own
        // database is never opened.
        QTest::newRow("no database") << QString() << u"/nonexistent/folder/kovrin.fdb"_s
                                     << u"^SQL Server Error: .*/nonexistent/folder/kovrin\\.fdb.*\\.$"_s;
        // The replacement works on the text of the CREATE statement. If that text changes and the
        // pattern no longer matches, the table stays complete and this case fails because the
        // program starts.
        QTest::newRow("a missing column")
            << customers().replace(u"CHRCODE VARCHAR(25),"_s, QString()) + storeChoice() << QString()
            << u"^CDS_Cust: Field 'CHRCODE' not found\\.$"_s;
        QTest::newRow("a type mismatch")
            << customers().replace(u"CASH_DISCOUNT DOUBLE PRECISION"_s, u"CASH_DISCOUNT NUMERIC(15,2)"_s) +
                   storeChoice()
            << QString()
            << u"^CDS_Cust: Type mismatch for field 'CASH_DISCOUNT', expecting: Float actual: BCD\\.$"_s;
    }
    void failuresWhileLoadingEndTheStartUp()
    {
        QFETCH(QString, script);
        QFETCH(QString, database);
        QFETCH(QString, secondLine);
        Site site(script);
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        // Writes over the connection file that the site set up. It must happen before
        // runProgram(), which reads it while the window loads.
        if (!database.isEmpty())
            site.folder.write(
                u"dbxconnections.ini"_s,
                u"[Tolmar]\nDriverName=Interbase\nDatabase=%1\nUser_Name=SYSDBA\n"_s.arg(database));
        ModalAnswerer boxes(ModalAnswerer::AcknowledgeMessageBoxes);
        bool shown = false;
        // Stays false if start-up ends as expected, because runProgram() calls this only for a
        // visible window.
        const int exitCode = runProgram([&](TFormKovrin&) { shown = true; });
        QCOMPARE(exitCode, 1);
        QVERIFY(!shown);
        // The global pointer must not be left pointing to a window that failed to load.
        QVERIFY(!FormKovrin);
        // One box only: the store's record (the create handler) was never built.
        QCOMPARE(boxes.seen().size(), 1);
        const auto& box = boxes.seen().constFirst();
        QCOMPARE(box.caption, u"Application Error"_s);
        // The lines of the box are divided by CR LF. The first names the exception, the module and
        // an eight-digit address, the second gives the cause, and the third is only counted.
        const QStringList lines = box.text.split(u"\r\n"_s);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(QRegularExpression(u"^Exception EDatabaseError in module tst_startup at [0-9A-F]{8}\\.$"_s)
                     .match(lines.at(0))
                     .hasMatch(),
                 qPrintable(lines.at(0)));
        // The dot has to match line feeds too, since a message from the database library may
        // contain some that the split at CR LF leaves in place.
        QVERIFY2(QRegularExpression(secondLine, QRegularExpression::DotMatchesEverythingOption)
                     .match(lines.at(1))
                     .hasMatch(),
                 qPrintable(lines.at(1)));
    }

    void aMissingStoreTableIsReportedAndTheWindowComesUp()
    {
        Site site(customers());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        ModalAnswerer boxes(ModalAnswerer::AcknowledgeMessageBoxes);
        QStringList ids;
        // The message about the table is up during start-up, so the lambda runs only after it has
        // been answered.
        const int exitCode = runProgram([&](TFormKovrin& window) {
            ids = listedIds(window);
            window.close();
        });
        QCOMPARE(exitCode, 0);
        QCOMPARE(ids.size(), 4);
        QCOMPARE(boxes.seen().size(), 1);
        // Here the caption is the program's title and not "Application Error", which marks the
        // failures that end the start-up.
        QCOMPARE(boxes.seen().constFirst().caption, kovrin::Application::title());
        QVERIFY2(boxes.seen().constFirst().text.contains(u"STORE_CHOISE"_s),
                 qPrintable(boxes.seen().constFirst().text));
    }

    void theViewFilterRequeriesTheDatabase()
    {
        Site site(customers() + storeChoice());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        QStringList selected, unselected, all;
        runProgram([&](TFormKovrin& window) {
            ClientDataSet& list = customerList(window);
            // A tick in the current row, not yet posted, is written before the switch.
            list.setCurrentRow(1);
            list.edit();
            list.fieldByName(u"SELECT_YN"_s).setAsString(u"Y"_s);
            chooseView(window, 1);
            selected = listedIds(window);
            chooseView(window, 2);
            unselected = listedIds(window);
            chooseView(window, 0);
            all = listedIds(window);
            window.close();
        });
        QCOMPARE(selected, u"C001 C002"_s.split(u' '));
        // C004 is listed here although its flag is "y": the filter takes only the capital letter
        // as a tick. C002 has left this group through the tick above.
        QCOMPARE(unselected, u"C003 C004"_s.split(u' '));
        QCOMPARE(all.size(), 4);
    }

    void closingWritesAPendingTick()
    {
        Site site(customers() + storeChoice());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        runProgram([&](TFormKovrin& window) {
            ClientDataSet& list = customerList(window);
            // Row 2 is C003. The values are set on the dataset itself, with no editor involved;
            // closingWritesWhatIsPendingInTheGrid() covers text still in an editor.
            list.setCurrentRow(2);
            list.edit();
            list.fieldByName(u"SELECT_YN"_s).setAsString(u"Y"_s);
            list.fieldByName(u"SMEMO2"_s).setAsString(u"結束前勾選"_s);
            // Nothing posts the row before this click, so the stored values below can come only
            // from the closing.
            QTest::mouseClick(window.findChild<kovrin::SpeedButton*>(u"SpeedButton2"_s), Qt::LeftButton);
        });
        QCOMPARE(
            site.db.column(
                u"select trim(SELECT_YN) || '|' || cast(SMEMO2 as varchar(100)) from CUSTOMER where CUST_ID = 'C003'"_s),
            QStringList{u"Y|結束前勾選"_s});
    }

    // The three ways reach the closing by different routes: a button's click handler, the
    // platform's close event and a key press.
    void closingWritesWhatIsPendingInTheGrid_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("exit button") << u"exit button"_s;
        QTest::newRow("close box") << u"close box"_s;
        QTest::newRow("Alt+F4") << u"Alt+F4"_s;
    }
    void closingWritesWhatIsPendingInTheGrid()
    {
        QFETCH(QString, how);
        Site site(customers() + storeChoice());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        ModalAnswerer boxes(ModalAnswerer::AcknowledgeMessageBoxes);
        bool memoFocused = false;
        const int exitCode = runProgram([&](TFormKovrin& window) {
            activate(window);
            GridAt g(window);
            g.click(2, "SELECT_YN"); // C003: N becomes Y
            g.click(2, "SMEMO2");
            g.type(u"關窗前的備註"_s);
            // The memo is typed into wwDBEdit1, and its text is still there when the window is
            // closed. If the focus were elsewhere, the test would pass without covering that case.
            memoFocused = QApplication::focusWidget() == window.findChild<QWidget*>(u"wwDBEdit1"_s);
            closeBy(window, how);
        });
        QCOMPARE(exitCode, 0);
        QVERIFY(memoFocused);
        // A clean write has to close the window without asking anything.
        QCOMPARE(boxes.seen().size(), 0);
        QCOMPARE(storedFlagAndMemo(site.db, u"C003"_s), u"Y|關窗前的備註"_s);
    }

    // Text the list refuses stays in its editor, and what the click asked for does not happen.
    void aRefusedEditorTextStopsTheSwitchAndTheClosing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("view switch") << u"view switch"_s;
        QTest::newRow("exit button") << u"exit button"_s;
        QTest::newRow("close box") << u"close box"_s;
    }
    void aRefusedEditorTextStopsTheSwitchAndTheClosing()
    {
        QFETCH(QString, how);
        Site site(customers() + storeChoice());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        ModalAnswerer boxes(ModalAnswerer::AcknowledgeMessageBoxes);
        const int exitCode = runProgram([&](TFormKovrin& window) {
            activate(window);
            GridAt g(window);
            ClientDataSet& list = customerList(window);
            // The column holds floating-point numbers. "12e" is the start of one, so it can be
            // typed, but it isn't a valid value when the editor is left.
            g.click(1, "CASH_DISCOUNT");
            g.type(u"12e"_s);
            // Kept in order to check later that the focus is back in this same editor, with its
            // text unchanged.
            QLineEdit* editor = g.grid->inplaceEditor();
            QVERIFY(editor);
            if (how == u"view switch"_s)
                chooseView(window, 1);
            else
                closeBy(window, how);
            QTRY_COMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen().constFirst().text, u"'12e' is not a valid floating point value."_s);
            QVERIFY(window.isVisible());
            QCOMPARE(list.commandText(), QString()); // no view switch ran
            // Four rows and an empty command text show that the list wasn't queried again. The
            // current row and the Edit state show that the change is still pending.
            QCOMPARE(list.rowCount(), 4);
            QCOMPARE(list.currentRow(), 1);
            QCOMPARE(list.state(), ClientDataSet::State::Edit);
            activate(window); // the offscreen platform does not give the activation back after a box
            QTRY_COMPARE(window.focusWidget(), editor);
            QCOMPARE(editor->text(), u"12e"_s);
            // Without this, the close below would run into the same refusal and show a second box.
            // The count after the run confirms that there was just one.
            QTest::keyClick(editor, Qt::Key_Escape); // the operator drops the text
            window.close();
        });
        QCOMPARE(exitCode, 0);
        QCOMPARE(boxes.seen().size(), 1);
    }

    // A row that cannot be written: why is shown, then one question whether to close anyway.
    void closingWhenTheRowCannotBeWrittenAsksOnce_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The two cases fail at different places: the trigger refuses the write in the database,
        // while the missing key is reported with the field's caption, 客戶代號.
        QTest::newRow("a refusing trigger") << u"SMEMO2"_s << u"refuse me"_s << u"refused by the database"_s;
        QTest::newRow("no key") << u"CUST_ID"_s << QString() << u"Field '客戶代號' must have a value."_s;
    }
    void closingWhenTheRowCannotBeWrittenAsksOnce()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Site site(customers() + CustomerTables::refuseMemoTrigger() + storeChoice());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        bool noIsTheDefault = false;
        // Answers the question with No, and first notes whether No is what a bare Enter would
        // choose, so that changes aren't dropped by accident.
        const ModalAnswerer::Answer answerNo = [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            noIsTheDefault = box->defaultButton() == qobject_cast<QPushButton*>(box->button(QMessageBox::No));
            box->button(QMessageBox::No)->click();
        };
        // The answers are in the order of the boxes for two attempts: the failure and then No, the
        // failure again and then Yes.
        ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok), answerNo,
                               ModalAnswerer::press(QMessageBox::Ok),
                               ModalAnswerer::press(QMessageBox::Yes)});
        bool openAfterNo = false;
        const int exitCode = runProgram([&](TFormKovrin& window) {
            ClientDataSet& list = customerList(window);
            // The list starts on C001, which is stored as "Y" with the memo 老客戶. Both must be
            // unchanged at the end.
            list.edit();
            list.fieldByName(u"SELECT_YN"_s).setAsString(u"N"_s);
            list.fieldByName(field).setAsString(value);
            auto* exit = window.findChild<kovrin::SpeedButton*>(u"SpeedButton2"_s);
            QTest::mouseClick(exit, Qt::LeftButton);
            // Read between the two clicks: after No, the window must still be open and the row
            // still in edit, or the second attempt would have nothing to fail on.
            openAfterNo = window.isVisible() && list.state() == ClientDataSet::State::Edit;
            QTest::mouseClick(exit, Qt::LeftButton);
        });
        QCOMPARE(exitCode, 0);
        QVERIFY(openAfterNo);
        QVERIFY(noIsTheDefault);
        const QStringList texts = answers.texts();
        // Two boxes per attempt. A third in either would mean that the operator is told or asked
        // twice.
        QCOMPARE(texts.size(), 4);
        const QString question = u"此筆資料無法寫入資料庫。仍要結束並放棄這筆變更嗎？"_s;
        QVERIFY2(texts[0].contains(message), qPrintable(texts[0]));
        QCOMPARE(texts[1], question);
        QVERIFY2(texts[2].contains(message), qPrintable(texts[2]));
        QCOMPARE(texts[3], question);
        QCOMPARE(storedFlagAndMemo(site.db, u"C001"_s), u"Y|老客戶"_s);
    }

    // The server goes away with a tick pending: closing shows why the row cannot be written, then
    // asks once; "No" keeps the window and the row, "Yes" closes and drops the change.
    void closingWhenTheServerIsGoneAsksOnce()
    {
        // The test has to stop and start the server. Where that isn't possible it is skipped,
        // before anything has been changed.
        if (const QString missing = TestDatabase::serverControlMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        Site site(customers() + storeChoice());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        // Whatever happens below, the server runs again afterwards for the other tests.
        auto resume = qScopeGuard([] { TestDatabase::controlServer(u"resume"_s); });
        bool noIsTheDefault = false;
        const ModalAnswerer::Answer answerNo = [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            noIsTheDefault = box->defaultButton() == qobject_cast<QPushButton*>(box->button(QMessageBox::No));
            box->button(QMessageBox::No)->click();
        };
        ModalAnswerer answers({ModalAnswerer::press(QMessageBox::Ok), answerNo,
                               ModalAnswerer::press(QMessageBox::Ok),
                               ModalAnswerer::press(QMessageBox::Yes)});
        QString paused;
        bool openAfterNo = false;
        const int exitCode = runProgram([&](TFormKovrin& window) {
            activate(window);
            GridAt(window).click(2, "SELECT_YN"); // C003: N becomes Y
            // An empty result means success, otherwise it holds the reason. It is checked after
            // the run, because QVERIFY2 in the lambda would leave only the lambda, with the window
            // still open.
            paused = TestDatabase::controlServer(u"pause"_s);
            auto* exit = window.findChild<kovrin::SpeedButton*>(u"SpeedButton2"_s);
            QTest::mouseClick(exit, Qt::LeftButton);
            const ClientDataSet& list = customerList(window);
            // The tick has to survive the refused closing in the list as well as in the state: the
            // row still shows "Y", though nothing was written.
            openAfterNo = window.isVisible() && list.state() == ClientDataSet::State::Edit &&
                          list.text(list.currentRow(), list.fieldByName(u"SELECT_YN"_s)) == u"Y"_s;
            QTest::mouseClick(exit, Qt::LeftButton);
        });
        QVERIFY2(paused.isEmpty(), qPrintable(paused));
        // Resumed by hand, for two reasons: the result can be checked, which the guard doesn't do,
        // and the query at the end needs the server.
        const QString problem = TestDatabase::controlServer(u"resume"_s);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Reached only if the server is back. If the check above fails, the guard is still armed
        // and tries once more.
        resume.dismiss();
        QCOMPARE(exitCode, 0);
        QVERIFY(openAfterNo);
        QVERIFY(noIsTheDefault);
        const QStringList texts = answers.texts();
        QCOMPARE(texts.size(), 4);
        const QString question = u"此筆資料無法寫入資料庫。仍要結束並放棄這筆變更嗎？"_s;
        QVERIFY2(texts[0].startsWith(u"SQL Server Error: "_s), qPrintable(texts[0]));
        QCOMPARE(texts[1], question);
        QVERIFY2(texts[2].startsWith(u"SQL Server Error: "_s), qPrintable(texts[2]));
        QCOMPARE(texts[3], question);
        // "Yes" dropped the change, so C003 still has its "N" from the start.
        QCOMPARE(storedFlagAndMemo(site.db, u"C003"_s), u"N|<null>"_s);
    }

    // The server stops while the window is open: leaving a ticked row fails with the server's
    // message and keeps the row in edit; once the server is back, leaving it again writes it and
    // a view switch queries again, all without a restart.
    void theWindowOutlivesARestartedServer()
    {
        if (const QString missing = TestDatabase::serverControlMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        Site site(customers() + storeChoice());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        auto resume = qScopeGuard([] { TestDatabase::controlServer(u"resume"_s); });
        ModalAnswerer boxes(ModalAnswerer::AcknowledgeMessageBoxes);
        QString paused, resumed, storedWhileAway, storedAfter;
        int rowWhileAway = -1;
        // Both start as Inactive, a state that neither comparison expects, so they can't pass if
        // the lambda breaks off early.
        ClientDataSet::State stateWhileAway = ClientDataSet::State::Inactive, stateAfter = stateWhileAway;
        QStringList selected;
        const int exitCode = runProgram([&](TFormKovrin& window) {
            activate(window);
            GridAt g(window);
            ClientDataSet& list = customerList(window);
            // Paused after the window has loaded, so the connection is lost in the middle of the
            // work and not at start-up.
            paused = TestDatabase::controlServer(u"pause"_s);
            g.click(2, "SELECT_YN"); // C003: N becomes Y
            g.click(3, "CUST_NAME"); // leaves the row: the write-back fails
            QTRY_COMPARE(boxes.seen().size(), 1);
            // Row 2 is C003. The click went to row 3, so this shows that the failed write kept the
            // list from moving.
            rowWhileAway = list.currentRow();
            stateWhileAway = list.state();
            storedWhileAway = list.text(2, list.fieldByName(u"SELECT_YN"_s));
            resumed = TestDatabase::controlServer(u"resume"_s);
            activate(window);        // the offscreen platform does not give the activation back after a box
            // The same click as before, now expected to work: the row is written on a new attempt,
            // without the window being reopened.
            g.click(3, "CUST_NAME"); // leaves the row again, the server back
            stateAfter = list.state();
            // Read while the window is still open, to show that leaving the row stored the tick
            // and not the closing later.
            storedAfter = storedFlagAndMemo(site.db, u"C003"_s);
            chooseView(window, 1); // 已選
            selected = listedIds(window);
            window.close();
        });
        QVERIFY2(paused.isEmpty(), qPrintable(paused));
        QVERIFY2(resumed.isEmpty(), qPrintable(resumed));
        // The server is known to be running here, so the guard has nothing left to do.
        resume.dismiss();
        QCOMPARE(exitCode, 0);
        // constFirst() must not be called on an empty list, so this check has to come before the
        // next one.
        QVERIFY(!boxes.seen().isEmpty());
        QVERIFY2(boxes.seen().constFirst().text.startsWith(u"SQL Server Error: "_s),
                 qPrintable(boxes.seen().constFirst().text));
        QCOMPARE(rowWhileAway, 2);
        QCOMPARE(stateWhileAway, ClientDataSet::State::Edit);
        QCOMPARE(storedWhileAway, u"Y"_s);
        // Still the one box from the failed write: neither the second attempt, the view switch nor
        // the closing added another.
        QCOMPARE(boxes.seen().size(), 1); // nothing failed once the server was back
        QCOMPARE(stateAfter, ClientDataSet::State::Browse);
        QCOMPARE(storedAfter, u"Y|<null>"_s);
        QCOMPARE(selected, u"C001 C003"_s.split(u' '));
        QCOMPARE(storedFlagAndMemo(site.db, u"C003"_s), u"Y|<null>"_s);
    }

    void anEmptyTableListsNoRowAndAClickInsertsATick_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("全部") << 0;
        QTest::newRow("已選") << 1;
        QTest::newRow("未選") << 2;
    }
    void anEmptyTableListsNoRowAndAClickInsertsATick()
    {
        QFETCH(int, view);
        // The store table is filled, so that no start-up message appears and the count of boxes
        // can be expected to be zero.
        Site site(CustomerTables::createCustomer() + storeChoice());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        ModalAnswerer boxes(ModalAnswerer::AcknowledgeMessageBoxes);
        int rowsListed = -1;
        QString tick;
        ClientDataSet::State state = ClientDataSet::State::Inactive;
        const int exitCode = runProgram([&](TFormKovrin& window) {
            activate(window);
            // The window starts in view 0, so only the other two need a click.
            if (view != 0)
                chooseView(window, view);
            ClientDataSet& list = customerList(window);
            // Counted before the click, which itself adds a row.
            rowsListed = list.rowCount();
            // The list has no record, yet the click on the tick cell of row 0 must begin one: the
            // state becomes Insert, with "Y" already set.
            GridAt(window).click(0, "SELECT_YN");
            state = list.state();
            tick = list.rowCount() == 1 ? list.text(0, list.fieldByName(u"SELECT_YN"_s)) : QString();
            window.close();
        });
        QCOMPARE(exitCode, 0);
        QCOMPARE(rowsListed, 0);
        QCOMPARE(state, ClientDataSet::State::Insert);
        QCOMPARE(tick, u"Y"_s);
        QCOMPARE(boxes.seen().size(), 0);
        // The started row holds nothing but the tick. Closing has to leave it out without a
        // message.
        QCOMPARE(site.db.column(u"select count(*) from CUSTOMER"_s), QStringList{u"0"_s});
    }

    // SIGTERM, SIGINT and SIGHUP close the program through the window's closing path. The
    // program runs as a process of its own (this test program started with --pending-tick),
    // with a tick pending when the signal comes.
    // The program file itself, started as a desktop shortcut starts it and ended as a shutdown
    // ends it: the database client library takes SIGTERM for itself unless the program's own
    // handler replaces it.
    void theProgramEndsCleanlyOnSIGTERM()
    {
        Site site(customers() + storeChoice());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        QTemporaryDir config;
        {
            // The inner block ends the QSettings object, which writes the file to disk before the
            // program starts and reads it.
            QSettings user(config.filePath(u"Borland/DBExpress.conf"_s), QSettings::IniFormat);
            user.setValue(u"Connection Registry File"_s, site.folder.path() + u"dbxconnections.ini"_s);
            user.setValue(u"Driver Registry File"_s, site.folder.path() + u"dbxdrivers.ini"_s);
        }
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The separate process isn't in test mode, so it is pointed to the temporary folder for
        // its settings. The rest of the environment is passed on unchanged.
        environment.insert(u"XDG_CONFIG_HOME"_s, config.path());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(KOVRIN_PROGRAM_DIR "/kovrin"), {});
        QVERIFY(program.waitForStarted());
        // The window is up once SIGHUP is caught: nothing but the program's own handler takes it.
        QFile status(u"/proc/%1/status"_s.arg(program.processId()));
        // Opens the file anew for each look, because the kernel produces its content when it is
        // read. It returns false once the process is gone and the file can't be opened.
        const auto hangUpCaught = [&] {
            if (!status.open(QIODevice::ReadOnly))
                return false;
            const QString text = QString::fromLatin1(status.readAll());
            status.close();
            const auto match = QRegularExpression(u"SigCgt:\\s*([0-9a-f]+)"_s).match(text);
            // SigCgt is a hexadecimal mask of the caught signals, in which signal n has bit n-1.
            // SIGHUP is 1, so bit 0 is tested: a mask ending in 1 has it set, one ending in 2
            // hasn't.
            return match.hasMatch() && (match.captured(1).toULongLong(nullptr, 16) & (1ull << (SIGHUP - 1)));
        };
        // Also ends when the program does, so a failed start is reported at once with its error
        // output instead of after a minute.
        QTRY_VERIFY_WITH_TIMEOUT(hangUpCaught() || program.state() != QProcess::Running, 60000);
        QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
        QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
        QVERIFY(program.waitForFinished(30000));
        // A process killed by the signal itself would be reported as CrashExit. NormalExit shows
        // that the program caught it and ended on its own.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void aTerminationSignalWritesThePendingRowAndEnds_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("boxUp"); // a failure box is waiting for an answer when the signal comes
        QTest::newRow("SIGTERM") << int(SIGTERM) << u"訊號前"_s << u"Y|訊號前"_s << false;
        QTest::newRow("SIGINT") << int(SIGINT) << u"訊號前"_s << u"Y|訊號前"_s << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << u"訊號前"_s << u"Y|訊號前"_s << false;
        // The trigger refuses the memo, and the tick in the same row goes with it: the row is
        // written as a whole or not at all, so C003 keeps "N" and no memo.
        QTest::newRow("SIGTERM, the row refused") << int(SIGTERM) << u"refuse me"_s << u"N|<null>"_s << false;
        QTest::newRow("SIGTERM, the row refused, its box up")
            << int(SIGTERM) << u"refuse me"_s << u"N|<null>"_s << true;
    }
    void aTerminationSignalWritesThePendingRowAndEnds()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, memo);
        QFETCH(QString, stored);
        QFETCH(bool, boxUp);
        Site site(customers() + CustomerTables::refuseMemoTrigger() + storeChoice());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        QProcess program;
        // The three arguments make argc 4 in the new process, which is what main() looks for. The
        // database reaches it through the per-user settings that the Site has written.
        program.start(QCoreApplication::applicationFilePath(),
                      {u"--pending-tick"_s, memo, boxUp ? u"box"_s : u"no box"_s});
        QVERIFY(program.waitForStarted());
        QByteArray out;
        QDeadlineTimer deadline(60000);
        // Output may arrive in pieces, so it is collected until the whole line is there. The short
        // waits let the loop notice the deadline or the end of the process.
        while (!out.contains("ready\n") && !deadline.hasExpired() && program.state() == QProcess::Running)
            if (program.waitForReadyRead(100))
                out += program.readAllStandardOutput();
        QVERIFY2(out.contains("ready\n"), program.readAllStandardError().constData());
        // Sent only after "ready". Earlier, the row might not be in edit yet, or the handlers not
        // installed.
        QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
        QVERIFY(program.waitForFinished(30000));
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(storedFlagAndMemo(site.db, u"C003"_s), stored);
        // Nobody answers a box during a shutdown, so the reason and the loss of the change have to
        // appear on standard error.
        if (memo == u"refuse me"_s)
            QVERIFY2(errors.contains(u"refused by the database"_s) && errors.contains(u"dropped"_s),
                     qPrintable(errors));
    }
};

namespace {

// The program as main() runs it, with a tick (and the given memo) pending on C003 once the
// window is up, and with "box" a first attempt to post it whose failure box stays up; says
// "ready" on standard output then.
int runWithPendingTick(int argc, char** argv)
{
    kovrin::Application app(argc, argv);
    // The process that starts this one has test mode on too, so both use the same settings
    // location and this one finds the site's database.
    QStandardPaths::setTestModeEnabled(true);
    const QString memo = QString::fromLocal8Bit(argv[2]);
    // Any word but "box" means that no posting is tried before the signal.
    const bool boxUp = std::strcmp(argv[3], "box") == 0;
    const auto sayReady = [] {
        std::fputs("ready\n", stdout);
        // Standard output is a pipe here and would be buffered. Without the flush the waiting test
        // wouldn't see the line.
        std::fflush(stdout);
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!FormKovrin || !FormKovrin->isVisible())
            return;
        // Stopped before the post below, whose failure box runs an event loop in which the timer
        // would fire again.
        poll.stop();
        ClientDataSet& list = customerList(*FormKovrin);
        list.setCurrentRow(2);
        list.edit();
        list.fieldByName(u"SELECT_YN"_s).setAsString(u"Y"_s);
        list.fieldByName(u"SMEMO2"_s).setAsString(memo);
        if (!boxUp) {
            // The row is now in edit and unposted, and control goes back to the event loop, where
            // the signal finds it.
            sayReady();
            return;
        }
        // Has to be started before the post, which doesn't return while its box is open.
        QTimer::singleShot(100, sayReady); // runs inside the failure box's own event loop
        // Going through runHandler() turns the refused post into the message box that an operator
        // would see.
        kovrin::Application::runHandler([&list] { list.post(); });
    });
    poll.start(10);
    // Uses the program's own function for creating the window, while runProgram() supplies a
    // simpler one.
    return runMainWindow(createKovrinWindow);
}

} // namespace

int main(int argc, char** argv)
{
    // Checked before the application object is made, because runWithPendingTick() makes its own
    // and a process can have only one. The count also guards the reads of argv[2] and argv[3]
    // there.
    if (argc == 4 && std::strcmp(argv[1], "--pending-tick") == 0)
        return runWithPendingTick(argc, argv);
    kovrin::Application app(argc, argv);
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
