/*
 * Drives the program's main window with clicks and keystrokes, presses its print button and checks
 * the outcome: message boxes, exchange files, previewer calls and database rows. PrintDesk holds
 * one case's database, window and log. It must be built before a previewer is installed, because
 * its constructor clears the program folder that the cases share. The expectations fix the order
 * of a print: the INI file, the customer rows, the store record, and then the previewer, which is
 * loaded, called and unloaded. A failure on the way decides which of these still happen.
 */
#include "CustomerTables.h"
#include "ModalAnswerer.h"
#include "ProgramFolder.h"
#include "SqliteFile.h"
#include "TestDatabase.h"
#include "UserSettings.h"

#include "app/FrmKovrin.h"
#include "core/Big5Codec.h"
#include "dataset/ClientDataSet.h"
#include "exchange/ExchangeFolder.h"
#include "grid/DBEdit.h"
#include "grid/DBGrid.h"
#include "shell/Application.h"
#include "shell/RadioGroup.h"
#include "shell/SpeedButton.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <dlfcn.h>

#include <memory>

using namespace Qt::StringLiterals;

// The window's program folder is the folder of this test program, which holds nothing else
// of the build: each case puts there what it needs (the stand-in previewer as
// libquorrel.so, files in the way) and takes away what an earlier case left.

namespace {

// Only four of the fourteen columns are filled, so the saved record also shows how nulls and the
// C13 memo travel.
const QString kStore = uR"(
CREATE TABLE STORE_CHOISE (C0 VARCHAR(60), C1 VARCHAR(60), C2 INTEGER, C3 VARCHAR(60), C4 VARCHAR(60),
  C5 VARCHAR(60), C6 VARCHAR(60), C7 VARCHAR(60), C8 VARCHAR(60), C9 VARCHAR(60), C10 VARCHAR(60),
  C11 VARCHAR(60), C12 VARCHAR(60), C13 BLOB SUB_TYPE TEXT);
INSERT INTO STORE_CHOISE (C0, C1, C2, C13) VALUES ('S01', '信義總店', 42, '營業時間 9:00-18:00');
)"_s;

/// Seven customers, none of them selected yet, the store's record and the refusing trigger.
QString sevenCustomers()
{
    // The tables and the trigger come first, since the inserts appended below need them.
    QString sql = CustomerTables::createCustomer() + CustomerTables::refuseMemoTrigger() + kStore;
    const QStringList names{u"台灣精密工業股份有限公司"_s,
                            u"陳美玲"_s,
                            u"永豐五金行"_s,
                            u"林志明"_s,
                            u"大同文具"_s,
                            u"王小華"_s,
                            u"順發電器"_s};
    // The number is padded to three digits, so i = 0 gives C001 and i = 6 gives C007. Only the
    // first customer gets a memo; the null QString of the others ends up as a null in the saved
    // file.
    for (int i = 0; i < names.size(); ++i)
        sql += CustomerTables::insertCustomer(u"C%1"_s.arg(i + 1, 3, 10, QLatin1Char('0')), names[i], u"N"_s,
                                              i == 0 ? u"老客戶"_s : QString());
    return sql;
}

// Ends with a slash, because callers append names directly and expectedIni() puts the text
// straight before rtm/ and temp.cds.
QString programFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString inFolder(const QString& name)
{
    return programFolder() + name;
}

// A folder in the file's place cannot be opened either and gives the same marker text.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

// Some cases put a folder where a file belongs, and QFile::remove does not delete folders.
void removeAnything(const QString& path)
{
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

/// The window over a database of its own, with the stand-in previewer's log.
struct PrintDesk
{
    // The order of the members counts: folder is built from db and settings from folder. The
    // window comes last, so it is the first to go and never outlives the database it uses.
    TestDatabase db;
    ProgramFolder folder{db};
    UserSettings settings{folder};
    QTemporaryDir logDir;
    QString log = logDir.filePath(u"standin.log"_s);
    // Acknowledges message boxes as they appear, since an open one would block the click that
    // caused it, and records them for boxTexts().
    std::unique_ptr<ModalAnswerer> boxes =
        std::make_unique<ModalAnswerer>(ModalAnswerer::AcknowledgeMessageBoxes);
    std::unique_ptr<TFormKovrin> window;

    explicit PrintDesk(const QString& script = sevenCustomers()) : db(script)
    {
        qputenv("KOVRIN_STANDIN_LOG", QFile::encodeName(log));
        for (const QString& name : {u"temp.cds"_s, u"temp2.cds"_s, u"rpttemp.ini"_s, u"libquorrel.so"_s})
            removeAnything(inFolder(name));
    }
    ~PrintDesk() { closeWindow(); }

    bool open()
    {
        // Returns false without creating a window when there is no database, so the caller can
        // show the database's error.
        if (!db.isValid())
            return false;
        window = std::make_unique<TFormKovrin>();
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    /// Closes the window, which lets go of the database.
    void closeWindow() { window.reset(); }

    /// Puts a stand-in previewer into the program folder as the previewer library.
    static void installPreviewer(const char* variant)
    {
        // QFile::copy does not overwrite, so this relies on the constructor having removed the
        // earlier libquorrel.so. A failed QVERIFY here returns from this function only, and the
        // case runs on.
        QVERIFY(
            QFile::copy(QStringLiteral(KOVRIN_STANDIN_DIR "/libstandin-%1.so").arg(QLatin1String(variant)),
                        inFolder(u"libquorrel.so"_s)));
    }

    template <typename T> T* control(const char* name) const
    {
        // Gives null when the window has no child of that name and type; the helpers below use the
        // result unchecked.
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    grid::DBGrid* grid() const { return control<grid::DBGrid>("wwDBGrid1"); }
    ds::ClientDataSet* customers() const { return control<ds::ClientDataSet>("CDS_Cust"); }
    QPoint cell(int row, const char* field) const
    {
        // The column is looked up by field name, so the tests do not depend on the order of the
        // grid's columns.
        const QModelIndex i = grid()->model()->index(row, grid()->columnOf(QString::fromLatin1(field)));
        // Scroll first: the rectangle of a cell is relative to the viewport and is of use for a
        // click only once the cell is in view.
        grid()->scrollTo(i);
        return grid()->visualRect(i).center();
    }
    void click(int row, const char* field) const
    {
        // An item view takes its mouse events on the viewport, and cell() returns viewport
        // coordinates.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell(row, field));
    }
    void type(const QString& text) const
    {
        // The focus widget is asked for again with every character, so the text follows when the
        // focus moves to an editor during typing. Chinese characters have no key code of their
        // own, so the text of the event carries them.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), {});
    }
    void choose(const char* group, int item) const
    {
        // The item counts from 0 in the order of the group's radio buttons. The item chosen in
        // RadioGroup2 is also the number in the layout's file name: 1 gives Kovrin1.rtm.
        QTest::mouseClick(control<kovrin::RadioGroup>(group)->findChildren<QRadioButton*>().at(item),
                          Qt::LeftButton);
    }
    void print() const { QTest::mouseClick(control<kovrin::SpeedButton>("SpeedButton1"), Qt::LeftButton); }

    QStringList previewerLog() const
    {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto& box : boxes->seen())
            texts << box.text;
        return texts;
    }
};

QByteArray expectedIni(int layout)
{
    // The first arg() fills all three places marked %1 with the folder, the second puts the layout
    // number in place of %2. The result has LF endings, so it fits only an INI file that did not
    // exist before the print.
    const QString folder = programFolder();
    return kovrin::Big5Codec::encode(
               u"[rpttemp]\npath=%1rtm/Kovrin%2.rtm\ntempfile=%1temp.cds\ntempfile2=%1temp2.cds\n"_s
                   .arg(folder)
                   .arg(layout))
        .value_or("<not Big5>");
}

bool previewerStillLoaded()
{
    // RTLD_NOLOAD loads nothing: it gives a handle only if the library is already in the process.
    // Such a handle adds a reference, which dlclose must return, or the check itself would keep
    // the library loaded.
    void* handle =
        dlopen(QFile::encodeName(inFolder(u"libquorrel.so"_s)).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

class TestPrintHandOff : public QObject
{
    Q_OBJECT

private slots:
    // Moves Qt's standard settings and data folders to test locations, so a run leaves the user's
    // own files alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void theTypicalJob()
    {
        PrintDesk desk;
        QVERIFY2(desk.open(), qPrintable(desk.db.error()));
        PrintDesk::installPreviewer("ok");
        // Five ticks, each row left by the next click; the fifth by a click on a name.
        for (int row = 0; row < 5; ++row)
            desk.click(row, "SELECT_YN");
        // Leaving row 4 posts its tick. After this, five of the seven customers are selected,
        // which the filter below must show.
        desk.click(5, "CUST_NAME");
        desk.choose("RadioGroup1", 1); // 已選
        QCOMPARE(desk.customers()->rowCount(), 5);
        desk.choose("RadioGroup2", 1); // 郵遞標籤
        desk.print();
        QCOMPARE(desk.boxTexts(), QStringList());

        // The previewer was called once, with the files as they are now, and let go afterwards.
        QCOMPARE(desk.previewerLog(), (QStringList{u"loaded"_s, u"ShowPreview"_s, u"unloaded"_s}));
        // A library still in memory would also spoil the next case, which puts another variant
        // under the same path.
        QVERIFY(!previewerStillLoaded());
        // The copies beside the log were made during the call. Being equal to the files now, they
        // show that all three were complete before the previewer ran and were not changed
        // afterwards.
        for (const QString& name : {u"temp.cds"_s, u"temp2.cds"_s, u"rpttemp.ini"_s})
            QCOMPARE(readAll(desk.log + QLatin1Char('.') + name), readAll(inFolder(name)));
        QCOMPARE(readAll(inFolder(u"rpttemp.ini"_s)), expectedIni(1));

        SqliteFile data(inFolder(u"temp.cds"_s));
        QVERIFY2(data.isOpen(), qPrintable(data.error()));
        // The file describes every column of the customer list, not just those the grid tests
        // touch; the next check samples both ends of the list.
        QCOMPARE(data.value(u"select count(*) from fields"_s), u"67"_s);
        QCOMPARE(
            data.rows(u"select name from fields where position in (0, 1, 2, 65, 66) order by position"_s),
            (QStringList{u"SELECT_YN"_s, u"SMEMO2"_s, u"CUST_ID"_s, u"LAST_VISIT"_s, u"POINTS"_s}));
        // Each tick was written back (the memo, untouched, stays as it was) and re-queried.
        QCOMPARE(
            data.rows(u"select CUST_ID, SELECT_YN, CUST_NAME, SMEMO2, TEL_1, CASH_DISCOUNT, REC_DAY, SMEMO1, "
                      "LAST_VISIT, POINTS, typeof(REC_DAY) from rows order by rowid"_s),
            (QStringList{
                u"C001|Y|台灣精密工業股份有限公司|老客戶|02-2345-6789|0.95|25|舊備註|2026-11-30|120|integer"_s,
                u"C002|Y|陳美玲|<null>|02-2345-6789|0.95|25|舊備註|2026-11-30|120|integer"_s,
                u"C003|Y|永豐五金行|<null>|02-2345-6789|0.95|25|舊備註|2026-11-30|120|integer"_s,
                u"C004|Y|林志明|<null>|02-2345-6789|0.95|25|舊備註|2026-11-30|120|integer"_s,
                u"C005|Y|大同文具|<null>|02-2345-6789|0.95|25|舊備註|2026-11-30|120|integer"_s}));

        SqliteFile store(inFolder(u"temp2.cds"_s));
        // The record has 26 fields although the table has 14 columns, so Field25 has no column
        // behind it and is saved as null.
        QCOMPARE(store.value(u"select count(*) from fields"_s), u"26"_s);
        QCOMPARE(store.rows(u"select Field0, Field1, Field2, Field3, Field13, Field25 from rows"_s),
                 QStringList{u"S01|信義總店|42|<null>|營業時間 9:00-18:00|<null>"_s});

        // The window must let go of the database before its rows are read directly.
        desk.closeWindow();
        QCOMPARE(desk.db.column(u"select CUST_ID from CUSTOMER where SELECT_YN = 'Y' order by CUST_ID"_s),
                 (QStringList{u"C001"_s, u"C002"_s, u"C003"_s, u"C004"_s, u"C005"_s}));
    }

    void aTickAndAMemoInTheCurrentRowReachTheDatabaseAndTheFile()
    {
        PrintDesk desk;
        QVERIFY2(desk.open(), qPrintable(desk.db.error()));
        PrintDesk::installPreviewer("ok");
        // Both clicks are in row 1, customer C002, and no later click leaves that row, so nothing
        // has posted the changes when the print button is pressed.
        desk.click(1, "SELECT_YN");
        desk.click(1, "SMEMO2");
        desk.type(u"請寄兩份"_s);
        // The typed memo is still in the editor, so the print has to take it over from there and
        // post the row before saving.
        QVERIFY(desk.control<grid::DBEdit>("wwDBEdit1")->hasFocus());
        desk.print();
        QCOMPARE(desk.boxTexts(), QStringList());
        SqliteFile data(inFolder(u"temp.cds"_s));
        QCOMPARE(data.value(u"select SELECT_YN from rows where CUST_ID = 'C002'"_s), u"Y"_s);
        QCOMPARE(data.value(u"select SMEMO2 from rows where CUST_ID = 'C002'"_s), u"請寄兩份"_s);
        desk.closeWindow();
        QCOMPARE(desk.db.column(u"select SELECT_YN from CUSTOMER where CUST_ID = 'C002'"_s),
                 QStringList{u"Y"_s});
        QCOMPARE(
            desk.db.column(u"select cast(SMEMO2 as varchar(100)) from CUSTOMER where CUST_ID = 'C002'"_s),
            QStringList{u"請寄兩份"_s});
    }

    void theRealPreviewerShowsTheChosenLayout_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("a program folder of the user's") << false;
        // The package marks its folder: even an account that could write there (root) keeps
        // its files in a folder of its own, and the previewer reads them from there.
        QTest::newRow("an installed program folder") << true;
    }

    void theRealPreviewerShowsTheChosenLayout()
    {
        QFETCH(bool, installed);
        // Gives the installed case a private runtime folder that vanishes with the test.
        QTemporaryDir runtime;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // The guards also run when a check returns early; a marker left behind would make later
        // cases treat the program folder as installed. They are declared before the desk, so they
        // act after its window has closed.
        const auto restoreRuntime = qScopeGuard([] { qunsetenv("XDG_RUNTIME_DIR"); });
        const QString marker = inFolder(exchange::ExchangeFolder::sharedMarker());
        const auto removeMarker = qScopeGuard([marker] { QFile::remove(marker); });
        if (installed) {
            // The file stays empty: its presence alone marks the folder.
            QFile file(marker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The installed program keeps its exchange files in kovrin/ under the runtime folder;
        // otherwise they lie beside the program.
        const QString exchangeFolder = installed ? runtime.filePath(u"kovrin/"_s) : programFolder();

        PrintDesk desk;
        QVERIFY2(desk.open(), qPrintable(desk.db.error()));
        // The program folder as a build makes it: the previewer library and the shipped layouts.
        removeAnything(inFolder(u"rtm"_s));
        // The folder was removed first because mkpath accepts an existing one and the copies below
        // would then fail on files already there.
        QVERIFY(QDir().mkpath(inFolder(u"rtm"_s)));
        for (int layout = 0; layout < 6; ++layout) {
            const QString name = u"rtm/Kovrin%1.rtm"_s.arg(layout);
            QVERIFY(QFile::copy(QStringLiteral(KOVRIN_PROGRAM_DIR "/") + name, inFolder(name)));
        }
        QVERIFY(
            QFile::copy(QStringLiteral(KOVRIN_PROGRAM_DIR "/libquorrel.so"), inFolder(u"libquorrel.so"_s)));

        desk.click(0, "SELECT_YN");
        desk.click(1, "SELECT_YN");
        // Leaves the second ticked row so that its tick is posted; the filter then finds C001 and
        // C002.
        desk.click(2, "CUST_NAME");
        desk.choose("RadioGroup1", 1); // 已選
        desk.choose("RadioGroup2", 1); // 郵遞標籤

        // What the preview shows, read while it is open; Esc closes it.
        int shownPage = 0;
        QString labelsPerSheet;
        QString caption;
        // The preview is modal, so print() returns only after this callback has sent Esc. The
        // callback fills the variables above by reference; if a spin box is not found, its
        // variable keeps its first value and the comparison below fails.
        ModalAnswerer previews({[&](QWidget* modal) {
            caption = modal->windowTitle();
            if (auto* pageBox = modal->findChild<QSpinBox*>(u"pageNumber"_s))
                shownPage = pageBox->value();
            if (auto* firstLabel = modal->findChild<QSpinBox*>(u"firstLabel"_s))
                labelsPerSheet = QString::number(firstLabel->maximum());
            QTest::keyClick(modal, Qt::Key_Escape);
        }});
        desk.print();

        QCOMPARE(desk.boxTexts(), QStringList());
        // Exactly one modal window may open for one press of the button.
        QCOMPARE(previews.seen().size(), 1);
        QVERIFY2(caption.contains(u"郵遞標籤"_s), qPrintable(caption));
        QCOMPARE(shownPage, 1);
        QCOMPARE(labelsPerSheet, u"24"_s); // the first free label of a sheet can be chosen
        QVERIFY(!previewerStillLoaded());
        QVERIFY(desk.window->isVisible());
        // The desk's constructor does not clear rtm, so the layouts are taken away here for the
        // cases that follow.
        removeAnything(inFolder(u"rtm"_s));

        SqliteFile data(exchangeFolder + u"temp.cds"_s);
        QVERIFY2(data.isOpen(), qPrintable(data.error()));
        QCOMPARE(data.rows(u"select CUST_ID from rows order by rowid"_s),
                 (QStringList{u"C001"_s, u"C002"_s}));
        QVERIFY(QFileInfo::exists(exchangeFolder + u"temp2.cds"_s));
        // The INI file must name the folder really used, since the previewer finds the data file
        // through it.
        QVERIFY(readAll(exchangeFolder + u"rpttemp.ini"_s)
                    .contains(QFile::encodeName(exchangeFolder + u"temp.cds"_s)));
        if (installed) {
            // Nothing may be written to the installed program's own folder, not even in part.
            for (const QString& name : {u"temp.cds"_s, u"temp2.cds"_s, u"rpttemp.ini"_s})
                QVERIFY2(!QFileInfo::exists(inFolder(name)), qPrintable(name));
            // Owner, group and others (0x0700 would be this user's, whoever owns the folder).
            QCOMPARE(int(QFileInfo(exchangeFolder).permissions() & 0x7077), 0x7000);
        }
    }

    // Each row gives a situation and what remains after it. Texts in angle brackets hold the place
    // of messages known only at run time; failures() replaces them with what the boxes showed.
    void failures_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("dataFile");  // "rows", "empty" or "absent"
        QTest::addColumn<QString>("storeFile"); // "rows" or "absent"
        QTest::addColumn<bool>("iniWritten");
        QTest::addColumn<QStringList>("previewer");
        const QString folder = programFolder();
        const QStringList called{u"loaded"_s, u"ShowPreview"_s, u"unloaded"_s};
        // The files are complete although there is no previewer, because the library is loaded
        // only after they are written.
        QTest::newRow("previewer missing") << u"previewer missing"_s << QStringList{u"Unable to Load DLL."_s}
                                           << u"rows"_s << u"rows"_s << true << QStringList();
        // A library without the entry point is let go without any message.
        QTest::newRow("no ShowPreview") << u"no ShowPreview"_s << QStringList() << u"rows"_s << u"rows"_s
                                        << true << QStringList{u"loaded"_s, u"unloaded"_s};
        // The exception's class lives in the library, so its text must be taken before the library
        // is unloaded. The log shows that unloading still follows, and the box adds a full stop to
        // the text.
        QTest::newRow("ShowPreview throws")
            << u"ShowPreview throws"_s << QStringList{u"Report template rtm/Kovrin1.rtm is damaged."_s}
            << u"rows"_s << u"rows"_s << true << called;
        // The INI file comes first, so its failure stops everything else. The stale data files are
        // gone all the same.
        QTest::newRow("rpttemp.ini not writable")
            << u"rpttemp.ini not writable"_s
            << QStringList{u"Unable to write to %1rpttemp.ini."_s.arg(folder)} << u"absent"_s << u"absent"_s
            << false << QStringList();
        // The INI file is already written when the data file fails; the store record is not saved
        // and the previewer is not loaded.
        QTest::newRow("data file not creatable")
            << u"data file not creatable"_s
            << QStringList{u"Cannot create file \"%1temp.cds\". Is a directory."_s.arg(folder)} << u"absent"_s
            << u"absent"_s << true << QStringList();
        // The data file was created before the post was refused, so it stays behind empty and the
        // print stops there.
        QTest::newRow("post fails") << u"post fails"_s << QStringList{u"<the write-back's refusal>"_s}
                                    << u"empty"_s << u"absent"_s << true << QStringList();
        // A closed list does not stop the print: its file is left out, the store record is saved
        // and the previewer is still called.
        QTest::newRow("list closed after a failed re-query")
            << u"list closed"_s << QStringList{u"<the re-query's failure>"_s} << u"absent"_s << u"rows"_s
            << true << called;
        QTest::newRow("store record closed")
            << u"store record closed"_s << QStringList() << u"rows"_s << u"absent"_s << true << called;
    }
    void failures()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, messages);
        QFETCH(QString, dataFile);
        QFETCH(QString, storeFile);
        QFETCH(bool, iniWritten);
        QFETCH(QStringList, previewer);

        // A customer whose flag cannot be re-queried once it is ticked: its view fails.
        const QString script = situation == u"list closed"_s
                                   ? sevenCustomers() +
                                         u"ALTER TABLE CUSTOMER ADD CHECKED COMPUTED BY "
                                         "(CASE WHEN SELECT_YN = 'Y' THEN 1 / 0 ELSE 0 END);\n"_s
                                   : sevenCustomers();
        PrintDesk desk(script);
        QVERIFY2(desk.open(), qPrintable(desk.db.error()));
        // Fixes layout 1, the one expectedIni(1) and the damaged template's message refer to.
        desk.choose("RadioGroup2", 1);
        // Files of an earlier print, which no failure may leave behind as if they were new.
        for (const QString& name : {u"temp.cds"_s, u"temp2.cds"_s}) {
            QFile stale(inFolder(name));
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("an earlier print");
        }

        // The good variant is installed even where the print should stop early. An empty log then
        // proves that the hand-off stopped, not that there was nothing to load.
        if (situation == u"no ShowPreview"_s)
            PrintDesk::installPreviewer("no-entry");
        else if (situation == u"ShowPreview throws"_s)
            PrintDesk::installPreviewer("throws");
        else if (situation != u"previewer missing"_s)
            PrintDesk::installPreviewer("ok");
        if (situation == u"rpttemp.ini not writable"_s)
            QVERIFY(QDir(programFolder()).mkdir(u"rpttemp.ini"_s));
        if (situation == u"data file not creatable"_s) {
            // The stale file written above must go first, or the folder of the same name could not
            // be made.
            QFile::remove(inFolder(u"temp.cds"_s));
            QVERIFY(QDir(programFolder()).mkdir(u"temp.cds"_s));
        }
        if (situation == u"post fails"_s) {
            desk.click(1, "SMEMO2");
            // The trigger refuses this memo, but only when the row is posted, so typing it
            // succeeds and the change stays pending.
            desk.type(u"refuse me"_s);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right); // leaves the editor, not the row
            QVERIFY(desk.customers()->isModified());
        }
        if (situation == u"list closed"_s) {
            desk.click(0, "SELECT_YN");
            // Changing the filter posts the tick and queries again. The computed column now
            // divides by zero for that customer, so the query fails and the list is left closed.
            desk.choose("RadioGroup1", 1);
            QCOMPARE(desk.boxes->seen().size(), 1);
            QVERIFY(!desk.customers()->isActive());
            // The box of the failed query is already counted here. The later comparison with the
            // same single text therefore shows that the print itself added no box.
            messages[0] = desk.boxes->seen()[0].text;
            QVERIFY2(messages[0].contains(u"divide by zero"_s), qPrintable(messages[0]));
        }
        // CDS holds the store's record; closed, it is skipped without a message.
        if (situation == u"store record closed"_s)
            desk.control<ds::ClientDataSet>("CDS")->close();

        desk.print();
        // The database wraps the refusal in text of its own, so only the telling part is checked
        // and the whole text then becomes the expected one.
        if (situation == u"post fails"_s) {
            QCOMPARE(desk.boxTexts().size(), 1);
            QVERIFY2(desk.boxTexts()[0].contains(u"refused by the database"_s),
                     qPrintable(desk.boxTexts()[0]));
            messages = desk.boxTexts();
        }
        QCOMPARE(desk.boxTexts(), messages);
        // For the absent case the test is isFile(), not exists(), because one situation has a
        // folder standing at this path.
        if (dataFile == u"rows"_s)
            QCOMPARE(SqliteFile(inFolder(u"temp.cds"_s)).value(u"select count(*) > 0 from rows"_s), u"1"_s);
        else if (dataFile == u"empty"_s)
            QCOMPARE(QFileInfo(inFolder(u"temp.cds"_s)).size(), 0);
        else
            QVERIFY(!QFileInfo(inFolder(u"temp.cds"_s)).isFile());
        if (storeFile == u"rows"_s)
            QCOMPARE(SqliteFile(inFolder(u"temp2.cds"_s)).value(u"select count(*) from rows"_s), u"1"_s);
        else
            QVERIFY(!QFileInfo::exists(inFolder(u"temp2.cds"_s)));
        // When the INI file could not be written, a folder stands in its place and there is no
        // content to compare.
        if (iniWritten)
            QCOMPARE(readAll(inFolder(u"rpttemp.ini"_s)), expectedIni(1));
        QCOMPARE(desk.previewerLog(), previewer);
        QVERIFY(!previewerStillLoaded());
    }

    void anExistingIniKeepsItsOtherTextAndANewLayoutChangesOnlyThePath()
    {
        PrintDesk desk;
        QVERIFY2(desk.open(), qPrintable(desk.db.error()));
        PrintDesk::installPreviewer("ok");
        // CRLF endings, a foreign section, a comment and an unknown key surround the old path, so
        // a writer that rebuilt the file would be noticed.
        const QByteArray before =
            "; the previewer's own settings\r\n[preview]\r\nzoom=100\r\n\r\n[rpttemp]\r\n"
            "path=old\r\n; kept\r\nprinter=LP1\r\n";
        QFile ini(inFolder(u"rpttemp.ini"_s));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(before);
        // Closing puts the text on disk before the print reads it.
        ini.close();

        desk.choose("RadioGroup2", 1);
        desk.print();
        const QByteArray first = readAll(inFolder(u"rpttemp.ini"_s));
        const QString folder = programFolder();
        // The path is replaced where it stood, while the two missing keys follow printer, the
        // section's last entry, with CRLF endings like the rest.
        QCOMPARE(first, kovrin::Big5Codec::encode(
                            u"; the previewer's own settings\r\n[preview]\r\nzoom=100\r\n\r\n[rpttemp]\r\n"
                            "path=%1rtm/Kovrin1.rtm\r\n; kept\r\nprinter=LP1\r\ntempfile=%1temp.cds\r\n"
                            "tempfile2=%1temp2.cds\r\n"_s.arg(folder))
                            .value_or("<not Big5>"));

        desk.choose("RadioGroup2", 4);
        desk.print();
        // All three keys exist by now, so the second print may differ from the first only in the
        // layout number, 1 becoming 4; an added duplicate key would fail the comparison.
        QByteArray expected = first;
        expected.replace(QFile::encodeName(folder + u"rtm/Kovrin1.rtm"_s),
                         QFile::encodeName(folder + u"rtm/Kovrin4.rtm"_s));
        QCOMPARE(readAll(inFolder(u"rpttemp.ini"_s)), expected);
        QCOMPARE(desk.boxTexts(), QStringList());
    }
};

// Written by hand because the window needs a kovrin::Application, which the QtTest main macros do
// not create. It must exist before the tests run, since they build windows and ask for the
// program's folder.
int main(int argc, char** argv)
{
    kovrin::Application app(argc, argv);
    TestPrintHandOff test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printhandoff.moc"
