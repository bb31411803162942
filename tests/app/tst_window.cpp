/*
 * Checks a main window from the outside: tests build TFormKovrin, find its controls by object
 * name, and compare layout, captions, fonts, focus, resizing, start-up and closing with fixed
 * figures. main() sets the desktop size before the application object exists, then hands one
 * TestWindow to QtTest. initTestCase() prepares the database, folder and settings that the windows
 * built afterwards share, while the windows themselves are made afresh and destroyed within a
 * test. That matters because the global FormKovrin must be null again once a window has gone.
 */
#include "CustomerTables.h"
#include "FixedScreen.h"
#include "ModalAnswerer.h"
#include "ProgramFolder.h"
#include "TestDatabase.h"
#include "UserSettings.h"

#include "app/FrmKovrin.h"
#include "app/Startup.h"
#include "shell/Application.h"
#include "shell/RadioGroup.h"
#include "shell/SpeedButton.h"

#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QtTest>

using namespace Qt::StringLiterals;
using kovrin::RadioGroup;
using kovrin::SpeedButton;

namespace {

// Searches the whole tree below the window, not just its direct children. The result is null when
// no descendant has both this name and type T, and most callers use it unchecked, so a renamed
// control must be renamed here too.
template <typename T = QWidget> T* control(const QWidget& window, const char* name)
{
    return window.findChild<T*>(QString::fromLatin1(name));
}

// Relies on the buttons having been created in item order, because findChildren() returns siblings
// in child order. An item must be chosen: an index of -1 would be out of range for at().
QRadioButton* chosenItem(const RadioGroup* group)
{
    return group->findChildren<QRadioButton*>().at(group->itemIndex());
}

// Lists direct children in the order the parent holds them, which is creation order unless a
// widget is reparented, raised or lowered. Layouts and other non-widget children are left out.
QStringList childNames(const QWidget* parent)
{
    QStringList names;
    for (const QObject* child : parent->children())
        if (child->isWidgetType())
            names << child->objectName();
    return names;
}

// Records which top-level windows other than message boxes were shown.
class ShownWindows : public QObject
{
public:
    // A filter on the application object sees events for the widgets of the whole program, so
    // windows need not be known beforehand. The application must already exist.
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    QStringList names;

protected:
    // An unnamed window adds an empty string, so it still makes the list non-empty. Returning
    // false lets the event go on to its receiver; returning true would swallow it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow() && !qobject_cast<QMessageBox*>(watched))
            names << watched->objectName();
        return false;
    }
};

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT

    // The window connects to its database as it is built: one with a few customers.
    std::unique_ptr<TestDatabase> m_db;
    // Built from the database, as the settings are from the folder. Members are destroyed in
    // reverse order, so the settings go first and the database last; keep the declarations in this
    // order.
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<UserSettings> m_settings;

private slots:
    // QtTest runs this once before the other tests, and a failed check here stops them from
    // running.
    void initTestCase()
    {
        // Must come before the first path lookup, so that standard locations resolve to test
        // directories instead of the user's own.
        QStandardPaths::setTestModeEnabled(true);
        m_db = std::make_unique<TestDatabase>(CustomerTables::createCustomer() +
                                              CustomerTables::insertCustomer(u"C001"_s, u"大同文具"_s) +
                                              CustomerTables::createStoreChoice(26, {}));
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
        m_folder = std::make_unique<ProgramFolder>(*m_db);
        m_settings = std::make_unique<UserSettings>(*m_folder);
    }

    void controlsStandWhereTheyWereDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("Panel1") << u"Panel1"_s << u"QFrame"_s << u"FormKovrin"_s << QRect(0, 0, 803, 49);
        QTest::newRow("SpeedButton1")
            << u"SpeedButton1"_s << u"kovrin::SpeedButton"_s << u"Panel1"_s << QRect(637, 9, 71, 33);
        QTest::newRow("SpeedButton2")
            << u"SpeedButton2"_s << u"kovrin::SpeedButton"_s << u"Panel1"_s << QRect(711, 9, 71, 33);
        QTest::newRow("RadioGroup1") << u"RadioGroup1"_s << u"kovrin::RadioGroup"_s << u"Panel1"_s
                                     << QRect(13, 5, 164, 37);
        QTest::newRow("RadioGroup2") << u"RadioGroup2"_s << u"kovrin::RadioGroup"_s << u"Panel1"_s
                                     << QRect(181, 5, 453, 38);
        // The three panels stack without a gap: 49 + 458 = 507, where Panel3 begins, and 507 + 22
        // = 529, the window's height.
        QTest::newRow("Panel2") << u"Panel2"_s << u"QFrame"_s << u"FormKovrin"_s << QRect(0, 49, 803, 458);
        // One pixel of Panel2 stays free on each side: 803 - 2 = 801 and 458 - 2 = 456.
        QTest::newRow("wwDBGrid1") << u"wwDBGrid1"_s << u"grid::DBGrid"_s << u"Panel2"_s
                                   << QRect(1, 1, 801, 456);
        QTest::newRow("Panel3") << u"Panel3"_s << u"QFrame"_s << u"FormKovrin"_s << QRect(0, 507, 803, 22);
    }
    // Runs once per row with a new window. Geometry is relative to the parent, so the parent's
    // name is checked as well; the window need not be shown for this.
    void controlsStandWhereTheyWereDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        TFormKovrin window;
        const auto* widget = window.findChild<QWidget*>(name);
        QVERIFY(widget);
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->geometry(), geometry);
    }

    void controlsAreCreatedInTheDesignedOrder()
    {
        TFormKovrin window;
        // The extra parentheses keep the preprocessor from taking the commas inside the braces as
        // further macro arguments. A list of one name does without them.
        QCOMPARE(childNames(&window), (QStringList{u"Panel1"_s, u"Panel2"_s, u"Panel3"_s}));
        QCOMPARE(childNames(control(window, "Panel1")),
                 (QStringList{u"SpeedButton1"_s, u"SpeedButton2"_s, u"RadioGroup1"_s, u"RadioGroup2"_s}));
        // The memo editor was made on Panel2 and the grid took it over when the window loaded.
        QCOMPARE(childNames(control(window, "Panel2")), QStringList{u"wwDBGrid1"_s});
        QVERIFY(control(window, "wwDBGrid1")->isAncestorOf(control(window, "wwDBEdit1")));
        // As the window has not been shown, isVisible() would be false whatever the editor's own
        // state; isHidden() reads the widget's own flag.
        QVERIFY(control(window, "wwDBEdit1")->isHidden());
    }

    void theGridShowsEveryFieldOfTheRecordUnderItsTitle()
    {
        TFormKovrin window;
        const auto* grid = control<QTableView>(window, "wwDBGrid1");
        const QAbstractItemModel* model = grid->model();
        QCOMPARE(model->columnCount(), 65);
        const auto title = [&](int column) { return model->headerData(column, Qt::Horizontal).toString(); };
        QCOMPARE((QStringList{title(0), title(1), title(2), title(3), title(64)}),
                 (QStringList{u"選擇"_s, u"SMEMO2"_s, u"客戶代號"_s, u"客戶名稱"_s, u"CHRCODE"_s}));
        QCOMPARE(title(11), u"E_MAIL"_s); // a field without a title of its own shows its name
        // Widths in characters: the name's 37 against the short name's 13.
        QVERIFY(grid->horizontalHeader()->sectionSize(3) > 2 * grid->horizontalHeader()->sectionSize(4));
    }

    void captionsAndItems()
    {
        TFormKovrin window;
        QCOMPARE(window.windowTitle(), QStringLiteral("客戶資料選擇列印"));
        QCOMPARE(control<SpeedButton>(window, "SpeedButton1")->text(), QStringLiteral("列印"));
        QCOMPARE(control<SpeedButton>(window, "SpeedButton1")->glyph().size(), QSize(16, 16));
        QCOMPARE(control<SpeedButton>(window, "SpeedButton2")->text(), QStringLiteral("結束"));
        QCOMPARE(control<SpeedButton>(window, "SpeedButton2")->glyph().size(), QSize(20, 16));

        const auto* view = control<RadioGroup>(window, "RadioGroup1");
        QCOMPARE(view->title(), QStringLiteral("顯示"));
        QCOMPARE(view->items(), (QStringList{u"全部"_s, u"已選"_s, u"未選"_s}));
        QCOMPARE(view->columns(), 3);
        QCOMPARE(view->itemIndex(), 0);

        const auto* layouts = control<RadioGroup>(window, "RadioGroup2");
        QCOMPARE(layouts->title(), QStringLiteral("列印"));
        QCOMPARE(layouts->items(), (QStringList{u"大宗郵件"_s, u"郵遞標籤"_s, u"信封(一)"_s, u"信封(二)"_s,
                                                u"回郵信封"_s, u"外加格式"_s}));
        QCOMPARE(layouts->columns(), 6);
        QCOMPARE(layouts->itemIndex(), 0);

        QVERIFY(control(window, "wwDBEdit1")->isHidden());
    }

    void radioItemsFitTheirColumnsInTheWindowFont()
    {
        TFormKovrin window;
        for (const char* name : {"RadioGroup1", "RadioGroup2"}) {
            const auto* group = control<RadioGroup>(window, name);
            for (const QRadioButton* item : group->findChildren<QRadioButton*>()) {
                // The size hint follows the font in use, so a wider substitute font or a longer
                // caption fails here instead of being cut off on screen.
                QVERIFY2(item->sizeHint().width() <= item->width(), qPrintable(item->text()));
                QVERIFY2(item->sizeHint().height() <= item->height(), qPrintable(item->text()));
                // Item geometry is in the parent's coordinates, so this comparison holds as long
                // as the buttons are direct children of the group.
                QVERIFY(group->rect().contains(item->geometry()));
            }
        }
    }

    void windowSizeFontAndReference()
    {
        // Also proves that the tests run before this one left no window behind. The inner block
        // ends the window's life so that the pointer can be checked again afterwards.
        QVERIFY(!FormKovrin);
        {
            TFormKovrin window;
            QCOMPARE(FormKovrin, &window);
            QCOMPARE(window.size(), QSize(803, 529));
            QCOMPARE(window.font().family(), QStringLiteral("細明體"));
            QCOMPARE(window.font().pixelSize(), 13);
            // The designed face is stood in for by a font that holds the window's characters.
            const QString drawnWith = QFontInfo(window.font()).family();
            QVERIFY2(drawnWith.contains(QLatin1String("UMing")) || drawnWith.contains(QLatin1String("CJK")),
                     qPrintable(drawnWith));
            for (const QWidget* child : window.findChildren<QWidget*>())
                QCOMPARE(child->font(), window.font());
        }
        QVERIFY(!FormKovrin);
    }

    void focusStartsOnTheViewFilterAndTabGoesOnToTheLayoutsAndTheGrid()
    {
        TFormKovrin window;
        auto* layouts = control<RadioGroup>(window, "RadioGroup2");
        // Choosing an item other than the first shows that Tab goes to the chosen button, not
        // simply to the first in the group.
        layouts->setItemIndex(3);
        window.show();
        window.activateWindow();
        // Without an active window QApplication::focusWidget() would be null.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QCOMPARE(QApplication::focusWidget(), chosenItem(control<RadioGroup>(window, "RadioGroup1")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), chosenItem(layouts));
        // Index 3 is the fourth caption. The text is read as a property because focusWidget()
        // returns a plain QWidget.
        QCOMPARE(QApplication::focusWidget()->property("text").toString(), QStringLiteral("信封(二)"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control(window, "wwDBGrid1"));
        // Tab and Shift+Tab move between the grid's cells and never leave it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), control(window, "wwDBGrid1"));
    }

    void centredPosition_data()
    {
        QTest::addColumn<QSize>("desktop");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("position");
        // Half the space left over, rounded down: (1024 - 819) / 2 = 102 and (768 - 565) / 2 =
        // 101.
        QTest::newRow("1024x768") << QSize(1024, 768) << QSize(819, 565) << QPoint(102, 101);
        // The window is 19 pixels wider than the desktop, so x stops at 0 instead of going
        // negative; y is still centred, (600 - 565) / 2 = 17.
        QTest::newRow("800x600") << QSize(800, 600) << QSize(819, 565) << QPoint(0, 17);
        // The desktop counts as one area: (2048 - 819) / 2 = 614, which lets the window straddle
        // both monitors.
        QTest::newRow("two monitors") << QSize(2048, 768) << QSize(819, 565) << QPoint(614, 101);
        QTest::newRow("smaller both ways") << QSize(640, 480) << QSize(819, 565) << QPoint(0, 0);
        QTest::newRow("odd remainder") << QSize(1280, 1024) << QSize(819, 565) << QPoint(230, 229);
    }
    void centredPosition()
    {
        QFETCH(QSize, desktop);
        QFETCH(QSize, outer);
        QFETCH(QPoint, position);
        QCOMPARE(TFormKovrin::centredPosition(desktop, outer), position);
    }

    void windowIsCentredOnTheDesktopOnlyWhenFirstShown()
    {
        // The test runs on a desktop of 1024 x 768 (main()); the platform reports a frame around
        // the window, which must not move it from the designed place.
        QCOMPARE(QGuiApplication::primaryScreen()->virtualGeometry(), QRect(0, 0, 1024, 768));
        TFormKovrin window;
        // A position set before the first show must be overridden by the centring.
        window.move(3, 4);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Guards the next check: with no frame, frameGeometry() and geometry() would agree and the
        // test would prove less.
        QVERIFY(!window.windowHandle()->frameMargins().isNull());
        // The same place as for an outer size of 819 x 565 in centredPosition_data(). Centring the
        // bare 803 x 529 would give (110, 119).
        QCOMPARE(window.frameGeometry().topLeft(), QPoint(102, 101));

        // From the second show on, a position given by move() has to survive hiding and showing.
        window.move(10, 12);
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.frameGeometry().topLeft(), QPoint(10, 12));
    }

    void resizingKeepsThePanelsAndTheControlsOnThem_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("larger") << QSize(1000, 700);
        QTest::newRow("narrower and lower") << QSize(500, 200);
        QTest::newRow("back to design") << QSize(803, 529);
    }
    void resizingKeepsThePanelsAndTheControlsOnThem()
    {
        QFETCH(QSize, size);
        TFormKovrin window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(size);
        // The platform may apply a new size with a delay, so this waits before the children are
        // measured.
        QTRY_COMPARE(window.size(), size);

        const int w = size.width();
        const int h = size.height();
        QCOMPARE(control(window, "Panel1")->geometry(), QRect(0, 0, w, 49));
        QCOMPARE(control(window, "Panel3")->geometry(), QRect(0, h - 22, w, 22));
        // Panel2 takes what the other two leave: at 500 x 200 it is 200 - 49 - 22 = 129 high, and
        // the grid inside is 498 x 127.
        QCOMPARE(control(window, "Panel2")->geometry(), QRect(0, 49, w, h - 49 - 22));
        QCOMPARE(control(window, "wwDBGrid1")->geometry(), QRect(1, 1, w - 2, h - 49 - 22 - 2));
        // The controls on Panel1 neither move nor shrink. At a width of 500 this button, starting
        // at x = 637, lies wholly beyond the panel's edge and keeps its geometry all the same.
        QCOMPARE(control(window, "SpeedButton1")->geometry(), QRect(637, 9, 71, 33));
        QCOMPARE(control(window, "SpeedButton2")->geometry(), QRect(711, 9, 71, 33));
        QCOMPARE(control(window, "RadioGroup1")->geometry(), QRect(13, 5, 164, 37));
        QCOMPARE(control(window, "RadioGroup2")->geometry(), QRect(181, 5, 453, 38));
    }

    void exitButtonClosesTheWindowWithoutMovingTheFocus()
    {
        TFormKovrin window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* grid = control(window, "wwDBGrid1");
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());

        QWidget* focusAtClick = nullptr;
        auto* exit = control<SpeedButton>(window, "SpeedButton2");
        // The focus has to be read at the press: by the time mouseClick() returns, the release has
        // closed the window and the focus says nothing any more.
        connect(exit, &SpeedButton::pressed, this,
                [&focusAtClick] { focusAtClick = QApplication::focusWidget(); });
        QTest::mouseClick(exit, Qt::LeftButton);
        QCOMPARE(focusAtClick, grid);
        QVERIFY(!window.isVisible());
    }

    void startUpRunsUntilTheWindowIsClosed()
    {
        bool shownWhenRunning = false;
        QString captionWhenRunning;
        // Queued before runMainWindow(), which blocks until the window closes. The timer fires
        // once an event loop runs, and its click on the exit button is what ends that loop.
        QTimer::singleShot(0, this, [&] {
            QVERIFY(FormKovrin);
            // Copied into locals because the window no longer exists when runMainWindow() returns.
            shownWhenRunning = FormKovrin->isVisible();
            captionWhenRunning = FormKovrin->windowTitle();
            QTest::mouseClick(control<SpeedButton>(*FormKovrin, "SpeedButton2"), Qt::LeftButton);
        });
        const int exitCode = runMainWindow([] { return std::make_unique<TFormKovrin>(); });
        QCOMPARE(exitCode, 0);
        QVERIFY(shownWhenRunning);
        QCOMPARE(captionWhenRunning, QStringLiteral("客戶資料選擇列印"));
        QVERIFY(!FormKovrin);
    }

    void failureWhileBuildingTheWindowEndsTheStartUp()
    {
        ShownWindows shown;
        // Has to exist before the start-up runs, since the error box would otherwise wait for a
        // user to close it.
        ModalAnswerer reader(ModalAnswerer::AcknowledgeMessageBoxes);
        QPointer<TFormKovrin> halfBuilt;
        // The return type is spelt out because the body has no return statement and would be
        // deduced as void.
        const int exitCode = runMainWindow([&halfBuilt]() -> std::unique_ptr<QWidget> {
            auto window = std::make_unique<TFormKovrin>();
            halfBuilt = window.get();
            // Unwinding destroys the local unique_ptr and with it the window, which clears
            // halfBuilt. The message has no full stop at its end; the box is expected to add one.
            throw kovrin::EFileError(
                QStringLiteral("Unable to complete network request to host \"nowhere\""));
        });
        QCOMPARE(exitCode, 1);
        QVERIFY(halfBuilt.isNull());
        QVERIFY(!FormKovrin);
        QCOMPARE(shown.names, QStringList());

        // Must pass before constFirst() is used, which needs a non-empty list.
        QCOMPARE(reader.seen().size(), 1);
        const auto& box = reader.seen().constFirst();
        QCOMPARE(box.caption, QStringLiteral("Application Error"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!box.hasParent);
        // The text ends with a line break, so splitting gives a third, empty part.
        const QStringList lines = box.text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 3);
        QVERIFY(QRegularExpression(
                    QStringLiteral("^Exception EFileError in module tst_window at [0-9A-F]{8}\\.$"))
                    .match(lines.at(0))
                    .hasMatch());
        QCOMPARE(lines.at(1), QStringLiteral("Unable to complete network request to host \"nowhere\"."));
        QCOMPARE(lines.at(2), QString());
    }
};

int main(int argc, char** argv)
{
    // A desktop of a known size, so that the window's first place can be checked in figures.
    QTemporaryDir screens;
    // The desktop must be set up before the application object is constructed, as that is when Qt
    // loads its platform plugin.
    if (!useFixedScreen(screens))
        return 2;
    kovrin::Application app(argc, argv);
    // Declared after the application, so the database, folder and settings it owns are released
    // while the application still exists.
    TestWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window.moc"
