/*
 * Tests the program's shell: its title, the wording and display of errors, termination signals,
 * and its own push buttons and radio groups, driven by simulated mouse and keys. Showing an error
 * blocks until its box is closed, so a ModalAnswerer has to be in place before anything fails; it
 * closes the boxes and keeps what they showed for the checks. The main() function builds the
 * program's own Application, on which the tests for exceptions leaving handlers and events depend.
 * Titles and module names are compared with tst_shell, so the executable has to keep that name.
 */
#include "ModalAnswerer.h"

#include "core/CodeSite.h"
#include "core/Exception.h"
#include "shell/Application.h"
#include "shell/ExceptionText.h"
#include "shell/LastChanceHandler.h"
#include "shell/RadioGroup.h"
#include "shell/SpeedButton.h"
#include "shell/TerminationSignals.h"

#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <csignal>
#include <stdexcept>

using kovrin::Application;
using kovrin::ExceptionText;
using kovrin::RadioGroup;
using kovrin::SpeedButton;

namespace {

// Relies on the buttons being found in the order of the items. The index must be below the number
// of items, as at() does not allow for one outside.
QRadioButton* item(RadioGroup& group, int index)
{
    return group.findChildren<QRadioButton*>().at(index);
}

// Keyboard focus is given to widgets of an active window, so tests that check focus have to wait
// for this and not just for the window to be visible.
void showAndActivate(QWidget& window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// The handlers of a window, one of them failing.
class Handlers : public QObject
{
public:
    // Chooses what failing() throws, with the numbers that the data rows use.
    int kind = 0;
    int worked = 0;

    // Covers the program's own exception, one from the standard library, and a message that looks
    // like markup. A kind other than 0 or 1 ends at the last throw.
    void failing()
    {
        if (kind == 0)
            throw kovrin::Exception(QStringLiteral("Unable to Load DLL"));
        if (kind == 1)
            throw std::out_of_range("vector::at");
        throw kovrin::Exception(QStringLiteral("SELECT_YN <> 'Y' <b>x</b>"));
    }
    void working() { ++worked; }
};

} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    // The rows set out the rule: take the file name without its folders, cut it at the first dot,
    // keep the first character and put the rest in lower case. KOVRIN.EXE gives Kovrin.
    void titleComesFromTheProgramFileName_data()
    {
        QTest::addColumn<QString>("programFile");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << QStringLiteral("/opt/kovrin/bin/kovrin") << QStringLiteral("kovrin");
        QTest::newRow("upper with extension")
            << QStringLiteral("C:/Tools/KOVRIN.EXE") << QStringLiteral("Kovrin");
        QTest::newRow("cut at first dot") << QStringLiteral("/x/Kovrin.bin.old") << QStringLiteral("Kovrin");
        // The first character is kept, not raised to a capital: mY becomes my.
        QTest::newRow("first kept as is") << QStringLiteral("/x/mY.App") << QStringLiteral("my");
        QTest::newRow("chinese") << QStringLiteral("/x/客戶ABC.exe") << QStringLiteral("客戶abc");
        // Here the first dot is the first character, so nothing is left and the title is empty.
        QTest::newRow("dot file") << QStringLiteral("/x/.hidden") << QString();
    }
    void titleComesFromTheProgramFileName()
    {
        QFETCH(QString, programFile);
        QFETCH(QString, title);
        QCOMPARE(Application::titleFromProgramFile(programFile), title);
    }

    void runningProgramHasItsTitle() { QCOMPARE(Application::title(), QStringLiteral("tst_shell")); }

    // The rows left unchanged end in characters whose codes run from the blank (0x20) to the full
    // stop (0x2E). The slash, 0x2F, lies just beyond that range and gets a full stop, as do the
    // question mark, digits, letters and Chinese characters.
    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << QStringLiteral("Unable to Load DLL")
                                << QStringLiteral("Unable to Load DLL.");
        QTest::newRow("full stop") << QStringLiteral("x.") << QStringLiteral("x.");
        QTest::newRow("comma") << QStringLiteral("x,") << QStringLiteral("x,");
        QTest::newRow("exclamation") << QStringLiteral("x!") << QStringLiteral("x!");
        QTest::newRow("parenthesis") << QStringLiteral("x)") << QStringLiteral("x)");
        QTest::newRow("blank") << QStringLiteral("x ") << QStringLiteral("x ");
        QTest::newRow("hyphen") << QStringLiteral("x-") << QStringLiteral("x-");
        QTest::newRow("slash") << QStringLiteral("x/") << QStringLiteral("x/.");
        QTest::newRow("question") << QStringLiteral("x?") << QStringLiteral("x?.");
        QTest::newRow("digit") << QStringLiteral("x1") << QStringLiteral("x1.");
        QTest::newRow("chinese") << QStringLiteral("找不到資料") << QStringLiteral("找不到資料.");
        // An empty message must not turn into a lone full stop.
        QTest::newRow("empty") << QString() << QString();
    }
    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ExceptionText::withFullStop(message), shown);
    }

    // This rule differs from fullStopRule(). There a closing parenthesis is left alone; here "(3)"
    // becomes "(3)." and a closing quotation mark gets its full stop too. The row that already
    // ends in one shows that it is not doubled.
    void lastChanceText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("secondLine");
        QTest::newRow("letter") << QStringLiteral("Unable to complete network request to host \"db\"")
                                << QStringLiteral("Unable to complete network request to host \"db\".");
        QTest::newRow("full stop") << QStringLiteral("Error loading MIDAS.DLL.")
                                   << QStringLiteral("Error loading MIDAS.DLL.");
        QTest::newRow("parenthesis") << QStringLiteral("List index out of bounds (3)")
                                     << QStringLiteral("List index out of bounds (3).");
        QTest::newRow("chinese") << QStringLiteral("資料庫") << QStringLiteral("資料庫.");
        QTest::newRow("empty") << QString() << QString();
    }
    void lastChanceText()
    {
        QFETCH(QString, message);
        QFETCH(QString, secondLine);
        // The address is written as eight upper-case hexadecimal digits, so 0x4a1b2 becomes
        // 0004A1B2. With an empty message the second line is still there, as a bare line end.
        QCOMPARE(ExceptionText::lastChanceText(QStringLiteral("EDatabaseError"), QStringLiteral("kovrin"),
                                               0x4a1b2, message),
                 QStringLiteral("Exception EDatabaseError in module kovrin at 0004A1B2.\r\n") + secondLine +
                     QStringLiteral("\r\n"));
    }

    void lastChanceTextNamesTheRaisingClassAndModule()
    {
        try {
            throw kovrin::EConvertError(QStringLiteral("'abc' is not a valid integer value"));
        } catch (const kovrin::Exception& e) {
            // The expected address is worked out from the exception's own raisedAt(), because it
            // changes with each build. It is cut to 32 bits and padded with zeros to eight digits,
            // and the comparison turns it to upper case.
            const QString offset = QStringLiteral("%1").arg(
                quint32(kovrin::CodeSite::of(e.raisedAt()).offset), 8, 16, QLatin1Char('0'));
            // If the place were not found, both sides could agree on zero and the comparison below
            // would still pass.
            QVERIFY(offset != QStringLiteral("00000000"));
            QCOMPARE(ExceptionText::lastChanceText(e),
                     QStringLiteral("Exception EConvertError in module tst_shell at %1.\r\n"
                                    "'abc' is not a valid integer value.\r\n")
                         .arg(offset.toUpper()));
        }
        // An exception from outside the program's own classes is named plainly "Exception". Its
        // address is not known beforehand, so just the start and the end of the text are compared.
        const std::runtime_error foreign("bad thing");
        QVERIFY(ExceptionText::lastChanceText(foreign).startsWith(
            QStringLiteral("Exception Exception in module tst_shell at ")));
        QVERIFY(ExceptionText::lastChanceText(foreign).endsWith(QStringLiteral("\r\nbad thing.\r\n")));
    }

    void lastChanceBox()
    {
        ModalAnswerer reader(ModalAnswerer::AcknowledgeMessageBoxes);
        // Blocks until the reader has acknowledged the box, so by the next line everything about
        // it has been recorded.
        kovrin::LastChanceHandler::show(kovrin::EFileError(QStringLiteral("Cannot open file \"x.ini\"")));
        QCOMPARE(reader.seen().size(), 1);
        const auto& box = reader.seen().constFirst();
        QCOMPARE(box.caption, QStringLiteral("Application Error"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!box.hasParent);
        // The address between the two parts is left out of the comparison. The end shows the
        // last-chance wording, with a full stop after the quotation mark.
        QVERIFY(box.text.startsWith(QStringLiteral("Exception EFileError in module tst_shell at ")));
        QVERIFY(box.text.endsWith(QStringLiteral("\r\nCannot open file \"x.ini\".\r\n")));
    }

    // A failure that leaves a handler of a running window reaches one box, and the program goes on.
    void failureInAHandlerIsShownAndTheProgramGoesOn_data()
    {
        // The expected texts are the thrown messages with the full stop that ExceptionText adds:
        // "vector::at" is shown as "vector::at.".
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("program's own") << 0 << QStringLiteral("Unable to Load DLL.");
        QTest::newRow("standard library") << 1 << QStringLiteral("vector::at.");
        // The tags must be in the box's text letter by letter, neither removed nor escaped.
        QTest::newRow("markup stays text") << 2 << QStringLiteral("SELECT_YN <> 'Y' <b>x</b>.");
    }
    void failureInAHandlerIsShownAndTheProgramGoesOn()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* failing = new SpeedButton(&window);
        failing->setText(QStringLiteral("列印"));
        auto* working = new SpeedButton(&window);
        working->setText(QStringLiteral("結束"));
        layout->addWidget(failing);
        layout->addWidget(working);
        Handlers handlers;
        handlers.kind = kind;
        // Qt does not support exceptions thrown through its signal and slot code, so the handlers
        // are connected through the program's own connectHandler(), which is what this test
        // exercises.
        Application::connectHandler(failing, &SpeedButton::clicked, &handlers, &Handlers::failing);
        Application::connectHandler(working, &SpeedButton::clicked, &handlers, &Handlers::working);
        showAndActivate(window);

        ModalAnswerer reader(ModalAnswerer::AcknowledgeMessageBoxes);
        QTest::mouseClick(failing, Qt::LeftButton);
        QCOMPARE(reader.seen().size(), 1);
        const auto& box = reader.seen().constFirst();
        // The caption is the program's title, unlike the "Application Error" of the last-chance
        // box, because the program goes on afterwards.
        QCOMPARE(box.caption, Application::title());
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.modality, Qt::ApplicationModal);
        QVERIFY(!box.hasParent);

        // A handler that works must still be reached after the failure, with the window still
        // open.
        QTest::mouseClick(working, Qt::LeftButton);
        QCOMPARE(handlers.worked, 1);
        QVERIFY(window.isVisible());
        // The first box is long closed, so the same message is shown again and not held back as a
        // repeat.
        QTest::mouseClick(failing, Qt::LeftButton);
        QCOMPARE(reader.seen().size(), 2);
    }

    // Whatever else escapes an event is caught by the application object itself.
    void failureEscapingAnEventIsShownToo()
    {
        ModalAnswerer reader(ModalAnswerer::AcknowledgeMessageBoxes);
        bool after = false;
        // The exception leaves a timer's function directly, with no connectHandler() in between to
        // catch it.
        QTimer::singleShot(0, this,
                           [] { throw kovrin::EListError(QStringLiteral("List index out of bounds (26)")); });
        // Fires later than the failing timer. That it fires at all shows that the event loop
        // outlived the exception.
        QTimer::singleShot(50, this, [&after] { after = true; });
        QTRY_VERIFY(after);
        QCOMPARE(reader.seen().size(), 1);
        // The message ends in a parenthesis, which the full stop rule of these boxes leaves as it
        // is.
        QCOMPARE(reader.seen().constFirst().text, QStringLiteral("List index out of bounds (26)"));
    }

    // One refusal reported twice while its box is up (the editor left, then the click that left
    // it) is shown once; another message still comes up.
    void aMessageOnTheScreenIsNotStackedOnItself()
    {
        ModalAnswerer boxes(ModalAnswerer::AcknowledgeMessageBoxes);
        const kovrin::Exception refused(QStringLiteral("'12e' is not a valid floating point value"));
        const kovrin::Exception other(QStringLiteral("Field '客戶代號' must have a value"));
        // Does not run yet: the timer fires inside the event loop of the box opened below, while
        // that box is on the screen. There the same refusal must be dropped and the other message
        // shown. The captured exceptions are still alive then, as the call below has not returned.
        QTimer::singleShot(0, [&] {
            Application::showException(refused);
            Application::showException(other);
        });
        Application::showException(refused);
        QStringList texts;
        for (const auto& box : boxes.seen())
            texts << box.text;
        texts.sort(); // the later box comes up over the first and is answered first
        // Three messages were reported and two boxes are expected. Sorted, the text that starts
        // with an apostrophe comes before the one that starts with F.
        QCOMPARE(texts, (QStringList{QStringLiteral("'12e' is not a valid floating point value."),
                                     QStringLiteral("Field '客戶代號' must have a value.")}));
        Application::showException(refused); // gone from the screen: shown again
        // Two boxes from before and one more: a message is held back while it is showing, not for
        // good.
        QCOMPARE(boxes.seen().size(), 3);
    }

    void terminationSignalsArriveInTheEventLoop_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationSignalsArriveInTheEventLoop()
    {
        QFETCH(int, signalNumber);
        // Notes the handler in force before the watcher exists, to compare with at the end.
        struct sigaction before = {};
        ::sigaction(signalNumber, nullptr, &before);
        {
            // Lives in its own block so that it is destroyed, and has put the old handler back,
            // before the handler is read again.
            kovrin::TerminationSignals watcher;
            QSignalSpy received(&watcher, &kovrin::TerminationSignals::received);
            QCOMPARE(::raise(signalNumber), 0); // the process goes on: the handler only takes note
            QCOMPARE(received.size(), 0);       // and the event loop hears of it
            // Runs the event loop until the signal has been passed on, or fails when the waiting
            // time is over.
            QTRY_COMPARE(received.size(), 1);
            // The signal's number travels with the notice, so one watcher can tell the three
            // apart.
            QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
        }
        struct sigaction after = {};
        ::sigaction(signalNumber, nullptr, &after);
        QVERIFY(after.sa_handler == before.sa_handler); // the replaced handler is back
    }

    void speedButtonClicksOnPressAndReleaseInsideAndKeepsTheFocus()
    {
        QWidget window;
        auto* edit = new QLineEdit(&window);
        edit->setGeometry(0, 0, 100, 20);
        auto* button = new SpeedButton(&window);
        button->setText(QStringLiteral("結束"));
        button->setGeometry(10, 40, 71, 33);
        showAndActivate(window);
        // The editor gets the focus first, so that the check after the click can tell whether the
        // button took it.
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());

        QSignalSpy clicked(button, &SpeedButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QVERIFY(edit->hasFocus());

        // Pressed inside, released outside: no click.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(button->isDown());
        // The point is in the button's own coordinates. The button is 71 pixels wide, so x = 200
        // lies well outside it.
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(200, 10));
        QVERIFY(!button->isDown());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }

    void speedButtonDrawsItsPictureLeftOfTheCaption()
    {
        // One solid colour that the rest of the button does not use, so that the picture can be
        // found again pixel by pixel.
        QPixmap glyph(20, 16);
        glyph.fill(QColor(255, 0, 0));
        SpeedButton button;
        QPalette palette = button.palette();
        palette.setColor(QPalette::ButtonText, QColor(0, 0, 255));
        button.setPalette(palette);
        button.setText(QStringLiteral("結束"));
        button.setGlyph(glyph);
        button.resize(71, 33);
        // grab() draws the button without showing it. The format without transparency lets pixels
        // be compared directly with opaque colours.
        const QImage image = button.grab().toImage().convertToFormat(QImage::Format_RGB32);

        // The picture is pure red, the caption's strokes are blue over the grey face.
        QRect picture;
        // Both rectangles start out empty and grow by each matching pixel, so they end as the
        // smallest boxes around the picture and the caption.
        QRect caption;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Grey has as much red as blue, a difference of 0. Strokes are blended with the
                // face at their edges, so they are not pure blue: halfway to a grey of 200 gives
                // (100, 100, 228), a difference of 128, which still counts as caption.
                if (pixel == QColor(255, 0, 0))
                    picture |= QRect(x, y, 1, 1);
                else if (pixel.blue() - pixel.red() > 60)
                    caption |= QRect(x, y, 1, 1);
            }
        }
        // The exact size shows that the picture was neither scaled nor cut off nor partly painted
        // over.
        QCOMPARE(picture.size(), QSize(20, 16));
        QVERIFY(!caption.isEmpty());
        // One pixel is allowed because a picture of even height cannot be centred exactly in a
        // button 33 pixels high. The caption gets two, as its box depends on the shapes of the
        // characters.
        QVERIFY(qAbs(picture.center().y() - image.height() / 2) <= 1);
        QVERIFY(qAbs(caption.center().y() - image.height() / 2) <= 2);
        // The caption follows after the 4-pixel gap (its first stroke may stand a pixel or two in).
        const int gap = caption.left() - picture.right() - 1;
        // The right edge of a QRect is its last pixel column, hence the 1 taken off: a picture
        // ending in column 24 and a caption starting in column 29 leave columns 25 to 28, a gap of
        // 4.
        QVERIFY2(gap >= SpeedButton::Spacing && gap <= SpeedButton::Spacing + 2,
                 qPrintable(QString::number(gap)));
        // Picture and caption are centred together.
        QVERIFY(qAbs(picture.left() - (image.width() - 1 - caption.right())) <= 3);
    }

    void radioGroupRaisesClickOnlyWhenTheChoiceChanges()
    {
        RadioGroup group;
        group.setTitle(QStringLiteral("顯示"));
        group.setItems({QStringLiteral("全部"), QStringLiteral("已選"), QStringLiteral("未選")});
        group.setColumns(3);
        group.resize(164, 37);
        showAndActivate(group);
        // Nothing has been chosen yet: a group that has just been given its items starts with the
        // first one.
        QCOMPARE(group.itemIndex(), 0);
        QVERIFY(item(group, 0)->isChecked());

        QSignalSpy clicked(&group, &RadioGroup::clicked);
        QTest::mouseClick(item(group, 2), Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(group.itemIndex(), 2);
        QVERIFY(item(group, 2)->isChecked());

        // The item is already chosen, so the click changes neither the choice nor the count of
        // signals.
        QTest::mouseClick(item(group, 2), Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(group.itemIndex(), 2);

        // A choice made in code moves the mark but raises no signal, so the count stays at 1.
        group.setItemIndex(1);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(group.itemIndex(), 1);
        QVERIFY(item(group, 1)->isChecked());
        QVERIFY(!item(group, 2)->isChecked());

        // A click near the right end of a column, past the item's text, still chooses it.
        const QRadioButton* first = item(group, 0);
        // Two pixels from the right edge is past the text, so this fails if an item reacts just to
        // its circle and caption.
        QTest::mouseClick(item(group, 0), Qt::LeftButton, {},
                          QPoint(first->width() - 2, first->height() / 2));
        QCOMPARE(clicked.size(), 2);
        QCOMPARE(group.itemIndex(), 0);
    }

    void radioGroupFollowsTheArrowKeysAndKeepsTheFocusOnTheChosenItem()
    {
        QWidget window;
        auto* before = new QLineEdit(&window);
        before->setGeometry(0, 0, 100, 20);
        auto* group = new RadioGroup(&window);
        group->setItems({QStringLiteral("全部"), QStringLiteral("已選"), QStringLiteral("未選")});
        group->setColumns(3);
        group->setGeometry(0, 30, 164, 37);
        auto* after = new QLineEdit(&window);
        after->setGeometry(0, 80, 100, 20);
        showAndActivate(window);
        // The middle item is chosen so that Tab has to find the chosen item; with the first one
        // chosen, a group that takes its first item would pass as well.
        group->setItemIndex(1);

        QSignalSpy clicked(group, &RadioGroup::clicked);
        before->setFocus();
        QTRY_VERIFY(before->hasFocus());
        QTest::keyClick(&window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), item(*group, 1));

        // One arrow key moves the choice and the focus together and counts as a click, unlike
        // setItemIndex().
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(group->itemIndex(), 2);
        QCOMPARE(QApplication::focusWidget(), item(*group, 2));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        // Left goes from 2 to 1 and Up from 1 to 0. Each is a change of its own, so the count
        // rises from 1 to 3.
        QCOMPARE(clicked.size(), 3);
        QCOMPARE(group->itemIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), item(*group, 0));

        // The arrows go round.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        // Left from the first item lands on the last, and Down from there on the first again,
        // which brings the count to 5.
        QCOMPARE(group->itemIndex(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(group->itemIndex(), 0);
        QCOMPARE(clicked.size(), 5);
        QCOMPARE(QApplication::focusWidget(), item(*group, 0));

        // Space on the chosen item changes nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(clicked.size(), 5);

        // Tab leaves the group in one step, and comes back onto the chosen item.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Two items follow the chosen one, yet one Tab passes them by: the group is a single stop.
        QCOMPARE(QApplication::focusWidget(), after);
        QTest::keyClick(after, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), item(*group, 0));

        // Choosing in code moves the focus along when the group holds it.
        group->setItemIndex(2);
        // The focus was on item 0 inside the group, so it has to follow to item 2, while the count
        // of signals stays at 5.
        QCOMPARE(QApplication::focusWidget(), item(*group, 2));
        QCOMPARE(clicked.size(), 5);
    }

    void radioGroupLaysItsItemsInEqualColumns()
    {
        RadioGroup group;
        group.setTitle(QStringLiteral("列印"));
        const QStringList items{QStringLiteral("大宗郵件"), QStringLiteral("郵遞標籤"),
                                QStringLiteral("信封(一)"), QStringLiteral("信封(二)"),
                                QStringLiteral("回郵信封"), QStringLiteral("外加格式")};
        group.setItems(items);
        group.setColumns(6);
        group.resize(453, 38);
        group.show();
        // Geometry is all that is checked here, so it is enough that the window is shown and laid
        // out; it need not be active.
        QVERIFY(QTest::qWaitForWindowExposed(&group));

        // The items stand below the caption, in one row of equal columns spread over the box.
        const QRect first = item(group, 0)->geometry();
        // The top of the items lies at least one line of text down, so the group's caption is not
        // covered.
        QVERIFY(first.top() >= group.fontMetrics().height());
        for (int i = 0; i < items.size(); ++i) {
            const QRect geometry = item(group, i)->geometry();
            QCOMPARE(item(group, i)->text(), items.at(i));
            QCOMPARE(geometry.size(), first.size());
            QCOMPARE(geometry.top(), first.top());
            // Each column starts where the one before it ends, without a gap or a rounding
            // difference between them.
            QCOMPARE(geometry.left(), first.left() + i * first.width());
            QVERIFY(group.rect().contains(geometry));
        }
        // Up to 16 pixels may go to the margins: 453 - 16 = 437, so each of the six columns must
        // be at least 73 pixels wide.
        QVERIFY(6 * first.width() >= group.width() - 16);
    }
};

int main(int argc, char** argv)
{
    // Takes the place of QTEST_MAIN, which would create a plain QApplication. It is made before
    // the test object and so outlives it.
    Application app(argc, argv);
    TestShell test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell.moc"
