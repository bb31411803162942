// Finding customers from the keyboard, and ticking every match at once, on the real window over
// a real database (through a Firebird server when KOVRIN_TEST_SERVER names one).

#include "CustomerTables.h"
#include "FixedScreen.h"
#include "ModalAnswerer.h"
#include "ProgramFolder.h"
#include "TestDatabase.h"
#include "UserSettings.h"

#include "app/FindBox.h"
#include "app/FrmKovrin.h"
#include "dataset/ClientDataSet.h"
#include "grid/DBGrid.h"
#include "shell/Application.h"
#include "shell/RadioGroup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

using namespace Qt::StringLiterals;
using ds::ClientDataSet;

namespace {

// The fields follow the columns that script() fills. A default-constructed member stands for a
// column the customer has no value for.
struct Customer
{
    QString id, name, shortName, contact, phone, address, flag, memo;
};

// In customer-number order, as the list shows them. 高雄市 is five of them (C004 ticked already),
// 新北市 three, the second of which the database refuses to write.
const QList<Customer> kCustomers = {
    {u"C001"_s,
     u"台灣精密工業股份有限公司"_s,
     u"台精"_s,
     u"林志明"_s,
     u"02-2345-6789"_s,
     u"臺北市信義區松仁路100號"_s,
     u"Y"_s,
     {}},
    {u"C002"_s, u"王建恩"_s, u"王"_s, {}, u"07-311-2233"_s, u"高雄市三民區建國二路5號"_s, {}, {}},
    {u"C003"_s,
     u"代理 C010 經銷商"_s,
     u"代理商"_s,
     {},
     u"04-2255-6677"_s,
     u"台中市西屯區台灣大道三段99號"_s,
     u"N"_s,
     {}},
    {u"C004"_s,
     u"ABC Trading 有限公司"_s,
     u"ABC"_s,
     u"Mary Chen"_s,
     u"07-222-3344"_s,
     u"高雄市苓雅區四維三路8號"_s,
     u"y"_s,
     {}},
    {u"C005"_s,
     u"永豐五金行"_s,
     u"高雄永豐"_s,
     u"王建恩"_s,
     u"06-200-1122"_s,
     u"臺南市中西區民族路二段10號"_s,
     {},
     {}},
    {u"C006"_s, u"大同文具"_s, u"大同"_s, {}, u"07-555-6666"_s, u"高雄市左營區博愛二路1號"_s, u""_s, {}},
    {u"C007"_s, u"陳美玲"_s, {}, {}, u"02-2960-1111"_s, u"新北市板橋區文化路一段1號"_s, {}, {}},
    {u"C008"_s, u"林美華"_s, {}, {}, u"02-2980-2222"_s, u"新北市三重區重新路2號"_s, {}, u"refuse me"_s},
    {u"C009"_s, u"張志豪"_s, {}, {}, u"02-2990-3333"_s, u"新北市新莊區中正路3號"_s, {}, {}},
    {u"C010"_s, u"宏達文具"_s, {}, {}, u"02-2511-4444"_s, u"臺北市中山區南京東路4號"_s, {}, {}},
    {u"C011"_s, u"123 小吃店"_s, {}, {}, u"03-833-5555"_s, u"花蓮縣花蓮市中山路5號"_s, {}, {}},
    {u"C012"_s, u"美華商行"_s, {}, {}, u"07-711-7777"_s, u"高雄市前鎮區中山二路6號"_s, {}, {}},
    {u"C013"_s, u"好味餐廳"_s, {}, {}, u"07-811-8888"_s, u"高雄市鳳山區光復路7號"_s, {}, {}},
};

// The trigger exists before the rows go in, and C008 is inserted with the memo "refuse me", so the
// script relies on the trigger letting that insert through; the refusal comes on a later write.
QString script()
{
    using CustomerTables::literal;
    QString sql = CustomerTables::createCustomer() + CustomerTables::refuseMemoTrigger() +
                  CustomerTables::createStoreChoice(26, {});
    // The eight values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a "%1" inside a value would be taken for a marker.
    for (const Customer& c : kCustomers)
        sql += u"INSERT INTO CUSTOMER (CUST_ID, CUST_NAME, CUST_SNAME, CON_MAN, TEL_1, CORP_ADD, SELECT_YN, "
               u"SMEMO2) VALUES (%1, %2, %3, %4, %5, %6, %7, %8);\n"_s.arg(
                   literal(c.id), literal(c.name), literal(c.shortName), literal(c.contact), literal(c.phone),
                   literal(c.address), literal(c.flag), literal(c.memo));
    return sql;
}

// The position in kCustomers is also the row in the unfiltered list, because both run in
// customer-number order: C010 gives 9. An unknown number gives -1, which matches no current row.
int rowOf(const QString& id)
{
    for (int row = 0; row < kCustomers.size(); ++row)
        if (kCustomers[row].id == id)
            return row;
    return -1;
}

/// A site: the customers' database and a program folder naming it.
struct Site
{
    // The folder is built from the database, so db has to stay declared before it.
    TestDatabase db;
    ProgramFolder folder{db};
    Site() : db(script()) {}

    /// The customers stored with the flag "Y", by number.
    QStringList ticked()
    {
        // The comparison is exact, so C004 with its lower-case "y" is not among the results.
        return db.column(u"select CUST_ID from CUSTOMER where SELECT_YN = 'Y' order by 1"_s);
    }
};

/// The window, shown and active, with its find box driven by keys as the operator drives it.
struct Window
{
    TFormKovrin window;

    // The accessors look the widgets up by object name on each call. list() dereferences the
    // result at once, so a renamed dataset breaks the tests here and not in a comparison.
    ClientDataSet& list() const { return *window.findChild<ClientDataSet*>(u"CDS_Cust"_s); }
    grid::DBGrid* grid() const { return window.findChild<grid::DBGrid*>(u"wwDBGrid1"_s); }
    // Null as long as the window has no find box. text() and note() go through it without a check,
    // so call openAndType() before them.
    FindBox* box() const { return window.findChild<FindBox*>(u"FindBox"_s); }
    QLineEdit* text() const { return box()->findChild<QLineEdit*>(u"findText"_s); }
    QString note() const { return box()->findChild<QLabel*>(u"findNote"_s)->text(); }
    QString currentId() const { return list().text(list().currentRow(), list().fieldByName(u"CUST_ID"_s)); }

    // Key events go to whatever has the focus, so a test has to wait for the activation before it
    // sends the first one.
    bool show()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    // The target is looked up at the moment of the press, so the same call reaches the box, the
    // grid or an editor, depending on where the focus is.
    static void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }

    // Characters such as 王 have no Qt key code, so each one goes out as an unknown key carrying
    // its text. The focus widget is asked for again per character, because the first one may open
    // an editor that takes the rest.
    static void type(const QString& text)
    {
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), {});
    }

    /// Ctrl+F, then the text typed over the one in the box and where to look chosen with the keys.
    bool openAndType(const QString& what, int scope = 0)
    {
        // Ctrl+F goes to the widget with the focus, so the window must be active already.
        key(Qt::Key_F, Qt::ControlModifier);
        // The focus may arrive later than the key press. Typing before it does would send the text
        // into the main window.
        if (!box() || !QTest::qWaitFor([&] { return QApplication::focusWidget() == text(); }))
            return false;
        // Nothing clears the field first: the typed text is expected to replace what the box held,
        // and the comparison at the end fails if it was appended instead.
        type(what);
        auto* scopes = box()->findChild<QComboBox*>(u"findScope"_s);
        scopes->setFocus();
        // Home goes to the first entry whatever an earlier search chose, and each Down moves one
        // further, so a scope of 4 ends on index 4, the contacts.
        QTest::keyClick(scopes, Qt::Key_Home);
        for (int i = 0; i < scope; ++i)
            QTest::keyClick(scopes, Qt::Key_Down);
        // With the focus back in the text field, the Return that a test presses next starts the
        // search instead of going to the combo box.
        text()->setFocus();
        return text()->text() == what && scopes->currentIndex() == scope;
    }

    /// Whether the box stands clear of the grid's current row.
    bool boxClearOfCurrentRow() const
    {
        // Both rectangles have to be in screen coordinates: the row's is mapped from the viewport,
        // and the frame geometry of a separate window is already global and includes its title
        // bar.
        const QWidget* viewport = grid()->viewport();
        const int row = grid()->currentIndex().row();
        const QRect rect(viewport->mapToGlobal(QPoint(0, grid()->rowViewportPosition(row))),
                         QSize(viewport->width(), grid()->rowHeight(row)));
        return !box()->frameGeometry().intersects(rect);
    }
};

/// Answers the dialogs of a tick run: the question with `answer`, failure boxes with OK; the
/// progress dialog is left alone.
ModalAnswerer::Answer tickRunAnswer(QMessageBox::StandardButton answer)
{
    // The answer is captured by value because the function runs later, when the dialog is up and
    // this call has long returned.
    return [answer](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        // button() returns null for a button the box doesn't have. With Yes as the answer, the
        // question gets Yes, and a failure box without a Yes button gets OK.
        if (box->button(answer))
            box->button(answer)->click();
        else
            box->button(QMessageBox::Ok)->click();
    };
}

// Drops the entries without text, so that callers count and compare only the dialogs that said
// something, whether or not a progress dialog was among them.
QStringList messageTexts(const ModalAnswerer& answerer)
{
    QStringList texts = answerer.texts();
    texts.removeAll(QString());
    return texts;
}

} // namespace

class TestFind : public QObject
{
    Q_OBJECT

    // The site of the tests that only find, named in the per-user settings for each test; a
    // test that writes names a fresh site of its own.
    std::unique_ptr<Site> m_site;
    // Made in init() and released in cleanup(). A test that names its own site does so with a
    // local object, which is gone again before cleanup() runs.
    std::unique_ptr<UserSettings> m_named;

private slots:
    void initTestCase()
    {
        // Test mode moves the standard paths to a test location and must be on before the first
        // UserSettings is made.
        QStandardPaths::setTestModeEnabled(true);
        m_site = std::make_unique<Site>();
        // A failure here makes Qt Test skip the test functions, so they don't fail one by one over
        // an unusable database.
        QVERIFY2(m_site->db.isValid(), qPrintable(m_site->db.error()));
    }
    void init() { m_named = std::make_unique<UserSettings>(m_site->folder); }
    // Released here and not by the next init(): assigning there would construct the new settings
    // first and destroy the old ones after them.
    void cleanup() { m_named.reset(); }

    void findsTheCustomer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scope"); // 全部欄位 客戶代號 客戶名稱 客戶簡稱 聯絡人 電話 地址
        QTest::addColumn<QString>("found");
        QTest::newRow("by name") << u"王建恩"_s << 0 << u"C002"_s;
        // C003 comes earlier in the list and has "C010" in its name, so a plain first-match search
        // would stop there. The customer whose number is the text has to win.
        QTest::newRow("by number, before a name holding it") << u"C010"_s << 0 << u"C010"_s;
        QTest::newRow("by number, in lower case") << u"c010"_s << 1 << u"C010"_s;
        QTest::newRow("a full-width number") << u"１２３"_s << 0 << u"C011"_s;
        QTest::newRow("full-width letters, any case") << u"ａｂｃ ｔｒａｄｉｎｇ"_s << 0 << u"C004"_s;
        QTest::newRow("臺 finds 台") << u"臺中市"_s << 0 << u"C003"_s;
        QTest::newRow("台 finds 臺") << u"台南市"_s << 0 << u"C005"_s;
        QTest::newRow("blanks at the ends") << u"  陳美玲　"_s << 0 << u"C007"_s;
        // C002 bears this name and comes first, but as a customer name. Limited to the contacts,
        // the search must pass it and reach C005.
        QTest::newRow("contacts only") << u"王建恩"_s << 4 << u"C005"_s;
        // The address of C002 contains 高雄 too, so the expected C005, with the short name 高雄永豐,
        // shows that the other columns are left out.
        QTest::newRow("short names only") << u"高雄"_s << 3 << u"C005"_s;
        QTest::newRow("addresses only") << u"台灣"_s << 6 << u"C003"_s;
        // The match is the first row of the list, and the test expects no wrapping note with it.
        QTest::newRow("names only") << u"台灣"_s << 2 << u"C001"_s;
        QTest::newRow("a phone without its dashes") << u"5556666"_s << 5 << u"C006"_s;
        // Only the digits count: "0755-56666" and the stored "07-555-6666" both come down to
        // 075556666.
        QTest::newRow("a phone with other dashes") << u"0755-56666"_s << 0 << u"C006"_s;
    }
    void findsTheCustomer()
    {
        QFETCH(QString, text);
        QFETCH(int, scope);
        QFETCH(QString, found);
        Window w;
        QVERIFY(w.show());
        QVERIFY(w.openAndType(text, scope));
        QCOMPARE(w.box()->windowTitle(), u"尋找客戶"_s);
        Window::key(Qt::Key_Return);
        // The dataset and the grid each keep a current row, so both are checked. A find that moved
        // one without the other would show a different customer from the one being edited.
        QCOMPARE(w.currentId(), found);
        QCOMPARE(w.grid()->currentIndex().row(), rowOf(found));
        QCOMPARE(w.note(), QString());
        QVERIFY(w.box()->isVisible());
        QVERIFY(w.boxClearOfCurrentRow());
    }

    void nextPreviousAndWrapping()
    {
        Window w;
        QVERIFY(w.show());
        QVERIFY(w.openAndType(u"高雄市"_s));
        // Returns a bool instead of using QVERIFY, which would only leave the lambda. The QVERIFY
        // around each call then names the failing step, and the warning says where the find ended
        // up.
        const auto step = [&](const std::function<void()>& press, const QString& id, const QString& note) {
            press();
            if (w.currentId() != id || w.note() != note || !w.boxClearOfCurrentRow()) {
                qWarning("expected %s (\"%s\"), at %s (\"%s\")", qPrintable(id), qPrintable(note),
                         qPrintable(w.currentId()), qPrintable(w.note()));
                return false;
            }
            return true;
        };
        const auto enter = [] { Window::key(Qt::Key_Return); };
        const auto f3 = [] { Window::key(Qt::Key_F3); };
        const auto shiftF3 = [] { Window::key(Qt::Key_F3, Qt::ShiftModifier); };
        const auto nextButton = [&] {
            QTest::mouseClick(w.box()->findChild<QPushButton*>(u"findNext"_s), Qt::LeftButton);
        };
        const auto previousButton = [&] {
            QTest::mouseClick(w.box()->findChild<QPushButton*>(u"findPrevious"_s), Qt::LeftButton);
        };
        // The matches are C002, C004, C006, C012 and C013. The steps mix keys and buttons on
        // purpose, since they all have to go on from the same current row.
        QVERIFY(step(enter, u"C002"_s, {}));
        QVERIFY(step(f3, u"C004"_s, {}));
        QVERIFY(step(nextButton, u"C006"_s, {}));
        QVERIFY(step(enter, u"C012"_s, {}));
        QVERIFY(step(f3, u"C013"_s, {}));
        // From C013, the last match, the search goes round to C002 and says so. Going back from
        // there wraps the other way, and the next step without a wrap has to clear the note.
        QVERIFY(step(f3, u"C002"_s, u"已從頭開始"_s));
        QVERIFY(step(shiftF3, u"C013"_s, u"已從最後一筆開始"_s));
        QVERIFY(step(previousButton, u"C012"_s, {}));

        // From the grid, with the text given.
        w.window.activateWindow();
        // The box is a window of its own, so the main window must become the focus window before
        // its grid can take the keys.
        QTRY_COMPARE(QGuiApplication::focusWindow(), w.window.windowHandle());
        w.grid()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w.grid());
        // The search goes on from C012, where the box left it, and the focus must still be in the
        // grid afterwards.
        QVERIFY(step(shiftF3, u"C006"_s, {}));
        QVERIFY(step(f3, u"C012"_s, {}));
        QCOMPARE(QApplication::focusWidget(), w.grid());

        // Esc closes the box.
        w.box()->activateWindow();
        // The Escape below goes to the focus widget, so wait until that is inside the box again.
        QTRY_VERIFY(w.box()->isAncestorOf(QApplication::focusWidget()));
        Window::key(Qt::Key_Escape);
        QVERIFY(!w.box()->isVisible());
    }

    void nothingFoundSaysSoAndStays()
    {
        Window w;
        QVERIFY(w.show());
        // Rows count from zero, so this is C003. Starting away from the first row shows that a
        // failed search doesn't jump to the top.
        w.list().setCurrentRow(2);
        QVERIFY(w.openAndType(u"不存在的客戶"_s));
        Window::key(Qt::Key_Return);
        QCOMPARE(w.note(), u"找不到符合的客戶"_s);
        QCOMPARE(w.currentId(), u"C003"_s);
        // Changing the text clears the note.
        Window::type(u"x"_s);
        QCOMPARE(w.note(), QString());
    }

    void theDesignedWindowStaysAsItWas()
    {
        Window w;
        QVERIFY(w.show());
        // Taken before the box exists, to show that opening it moves nothing in the window.
        const QRect panel3 = w.window.findChild<QWidget*>(u"Panel3"_s)->geometry();
        QVERIFY(w.openAndType(u"王建恩"_s));
        Window::key(Qt::Key_Return);
        QVERIFY(w.box()->isWindow());
        QVERIFY(w.box()->windowFlags() & Qt::Tool);
        QVERIFY(!w.box()->isModal());
        QCOMPARE(w.window.size(), TFormKovrin::DesignedClientSize);
        QCOMPARE(w.window.findChild<QWidget*>(u"Panel3"_s)->geometry(), panel3);
        // The panel must not have gained child widgets, as it would if the find controls were
        // placed in it.
        QVERIFY(w.window.findChild<QWidget*>(u"Panel3"_s)->findChildren<QWidget*>().isEmpty());
    }

    // The row being left cannot be written: the find moves nowhere and the box says so.
    void aRefusedPostStopsTheFind()
    {
        Site site;
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        UserSettings named(site.folder);
        ModalAnswerer boxes(ModalAnswerer::AcknowledgeMessageBoxes);
        // The embedded engine lets no other process in while the window holds the database: it
        // is looked at once the window is gone.
        auto window = std::make_unique<Window>();
        Window& w = *window;
        QVERIFY(w.show());
        // The operator types a memo the database refuses into the first customer's memo cell.
        const QModelIndex memo = w.grid()->model()->index(0, w.grid()->columnOf(u"SMEMO2"_s));
        // The click goes to the viewport, because visualRect() is in the viewport's coordinates.
        // It has to put the focus where the memo is typed, since the next line types blindly.
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, w.grid()->visualRect(memo).center());
        Window::type(u"refuse me"_s);
        QVERIFY(w.openAndType(u"王建恩"_s));
        // Moving to C002 means leaving the edited C001, which has to be posted first. The trigger
        // refuses that, so the find has to stop before it moves.
        Window::key(Qt::Key_Return);
        QTRY_COMPARE(boxes.seen().size(), 1);
        QVERIFY2(boxes.seen().constFirst().text.contains(u"refused by the database"_s),
                 qPrintable(boxes.seen().constFirst().text));
        QCOMPARE(w.note(), u"未移動：目前這筆無法寫入"_s);
        QCOMPARE(w.currentId(), u"C001"_s);
        QCOMPARE(w.grid()->currentIndex().row(), 0);
        // The row stays in edit, so the operator's text isn't lost.
        QCOMPARE(w.list().state(), ClientDataSet::State::Edit);
        window.reset();
        QCOMPARE(site.db.column(u"select cast(SMEMO2 as varchar(20)) from CUSTOMER where CUST_ID = 'C001'"_s),
                 QStringList{u"<null>"_s});
    }

    void tickingEveryMatch_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("note");
        // Of the five matches, C004 is ticked already, which leaves C002, C006, C012 and C013 to
        // write. C001 is in the result because it was ticked from the start.
        QTest::newRow("yes") << int(QMessageBox::Yes) << u"C001 C002 C006 C012 C013"_s.split(u' ')
                             << u"已勾選 4 位客戶"_s;
        QTest::newRow("no") << int(QMessageBox::No) << QStringList{u"C001"_s} << QString();
    }
    void tickingEveryMatch()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, ticked);
        QFETCH(QString, note);
        Site site;
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        UserSettings named(site.folder);
        bool noIsTheDefault = false;
        // The first dialog is the question. Its default button is read before the click, because
        // the box is on its way out afterwards.
        ModalAnswerer answerer({[&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            noIsTheDefault = box && box->defaultButton() == box->button(QMessageBox::No);
            tickRunAnswer(QMessageBox::StandardButton(answer))(modal);
        }});
        // Further answers for the dialogs that follow the question, the progress dialog among
        // them.
        for (int i = 0; i < 3; ++i)
            answerer.add(tickRunAnswer(QMessageBox::StandardButton(answer)));
        auto window = std::make_unique<Window>();
        Window& w = *window;
        QVERIFY(w.show());
        QVERIFY(w.openAndType(u"高雄市"_s));
        QTest::mouseClick(w.box()->findChild<QPushButton*>(u"tickAll"_s), Qt::LeftButton);
        QCOMPARE(messageTexts(answerer),
                 QStringList{u"符合的客戶共 5 位，其中 4 位尚未勾選。要全部勾選嗎？"_s});
        QVERIFY(noIsTheDefault);
        QCOMPARE(w.note(), note);
        QVERIFY(w.list().state() == ClientDataSet::State::Browse);

        // "已選" lists them.
        auto* view = w.window.findChild<kovrin::RadioGroup*>(u"RadioGroup1"_s);
        QRadioButton* selected = view->findChildren<QRadioButton*>().at(1);
        QTest::mouseClick(selected, Qt::LeftButton, {}, selected->rect().center());
        QStringList listed;
        for (int row = 0; row < w.list().rowCount(); ++row)
            listed << w.list().text(row, w.list().fieldByName(u"CUST_ID"_s));
        QCOMPARE(listed, ticked);
        // The window has to let go of the database before the test reads it directly.
        window.reset();
        QCOMPARE(site.ticked(), ticked);
        // The customer ticked already in lower case was left as it was.
        QCOMPARE(site.db.column(u"select SELECT_YN from CUSTOMER where CUST_ID = 'C004'"_s),
                 QStringList{u"y"_s});
    }

    void stoppingHalfWayKeepsTheFirstOnes()
    {
        Site site;
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        UserSettings named(site.folder);
        // One answer for the question and one for the progress dialog, which it leaves open so
        // that the code below can press its button.
        ModalAnswerer answerer({tickRunAnswer(QMessageBox::Yes), tickRunAnswer(QMessageBox::Yes)});
        auto window = std::make_unique<Window>();
        Window& w = *window;
        QVERIFY(w.show());
        // The operator presses "停止" while the second customer is being written.
        int posted = 0;
        // The handler runs inside the ticking loop, while a row is being reported as posted, so
        // the button is pressed in the middle of the run.
        connect(&w.list(), &ClientDataSet::rowPosted, this, [&] {
            if (++posted != 2)
                return;
            auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            QVERIFY(progress);
            QVERIFY(progress->isVisible());
            // The dialog's push button is its cancel button, here "停止".
            QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        });
        QVERIFY(w.openAndType(u"高雄市"_s));
        QTest::mouseClick(w.box()->findChild<QPushButton*>(u"tickAll"_s), Qt::LeftButton);
        // The stop takes effect after the row being written: C002 and C006 are stored, C012 and
        // C013 are not, and the count stays at two.
        QCOMPARE(posted, 2);
        QCOMPARE(w.note(), u"已停止：勾選了 2 位，2 位未勾選"_s);
        QVERIFY(!QApplication::activeModalWidget());
        window.reset();
        QCOMPARE(site.ticked(), u"C001 C002 C006"_s.split(u' '));
    }

    void aRowThatCannotBeWrittenStopsTheTicking()
    {
        Site site;
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        UserSettings named(site.folder);
        ModalAnswerer answerer;
        for (int i = 0; i < 3; ++i)
            answerer.add(tickRunAnswer(QMessageBox::Yes));
        auto window = std::make_unique<Window>();
        Window& w = *window;
        QVERIFY(w.show());
        // Scope 6 searches the addresses and finds C007, C008 and C009. None is ticked yet, so the
        // question leaves out the part about those still to tick.
        QVERIFY(w.openAndType(u"新北市"_s, 6));
        QTest::mouseClick(w.box()->findChild<QPushButton*>(u"tickAll"_s), Qt::LeftButton);
        const QStringList texts = messageTexts(answerer);
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts[0], u"符合的客戶共 3 位。要全部勾選嗎？"_s);
        QVERIFY2(texts[1].contains(u"refused by the database"_s), qPrintable(texts[1]));
        QVERIFY2(texts[1].contains(u"已勾選 1 位客戶後停止"_s), qPrintable(texts[1]));
        QCOMPARE(w.note(), u"寫入失敗而停止：勾選了 1 位"_s);
        // The refused customer shows no tick and is not left half edited.
        QCOMPARE(w.currentId(), u"C008"_s);
        QCOMPARE(w.list().state(), ClientDataSet::State::Browse);
        QCOMPARE(w.list().text(rowOf(u"C008"_s), w.list().fieldByName(u"SELECT_YN"_s)), QString());
        window.reset();
        QCOMPARE(site.ticked(), u"C001 C007"_s.split(u' '));
    }
};

int main(int argc, char** argv)
{
    // A desktop of a known size, too small for the box beside the window: it goes over the
    // window, and must keep off the current row.
    QTemporaryDir screens;
    // The screen has to be set up before the application object, which reads the platform's
    // screens when it is built. Without it the positions would depend on the machine, so the
    // program ends with code 2.
    if (!useFixedScreen(screens))
        return 2;
    kovrin::Application app(argc, argv);
    TestFind test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_find.moc"
