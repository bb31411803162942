#include "CustomerTables.h"
#include "MessageBoxReader.h"
#include "ProgramFolder.h"
#include "TestDatabase.h"
#include "UserSettings.h"
#include "app/FrmKovrin.h"
#include "app/Startup.h"
#include "dataset/ClientDataSet.h"
#include "shell/Application.h"
#include "shell/RadioGroup.h"
#include "shell/SpeedButton.h"

#include <QRadioButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using ds::ClientDataSet;

namespace {

QString customers()
{
    using namespace CustomerTables;
    return createCustomer() + insertCustomer(u"C003"_s, u"永豐五金行"_s, u"N"_s) +
           insertCustomer(u"C001"_s, u"台灣精密工業"_s, u"Y"_s, u"老客戶"_s) +
           insertCustomer(u"C002"_s, u"陳美玲"_s) + insertCustomer(u"C004"_s, u"大同文具"_s, u"y"_s);
}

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
    TestDatabase db;
    ProgramFolder folder{db};
    UserSettings settings{folder};
    explicit Site(const QString& script) : db(script) {}
};

ClientDataSet& customerList(const QWidget& window)
{
    return *window.findChild<ClientDataSet*>(u"CDS_Cust"_s);
}

QStringList listedIds(const QWidget& window)
{
    const ClientDataSet& list = customerList(window);
    QStringList ids;
    for (int r = 0; r < list.rowCount(); ++r)
        ids << list.text(r, list.fieldByName(u"CUST_ID"_s));
    return ids;
}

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
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (FormKovrin && FormKovrin->isVisible() && !QApplication::activeModalWidget()) {
            poll.stop();
            whileRunning(*FormKovrin);
        }
    });
    poll.start(10);
    return runMainWindow([] { return std::make_unique<TFormKovrin>(); });
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void startsWithEveryCustomerByNumber()
    {
        Site site(customers() + storeChoice());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        MessageBoxReader boxes;
        QStringList ids;
        QString command;
        int chosen = -1;
        bool storeRecordFilled = false;
        const int exitCode = runProgram([&](TFormKovrin& window) {
            ids = listedIds(window);
            command = customerList(window).commandText();
            chosen = window.findChild<kovrin::RadioGroup*>(u"RadioGroup1"_s)->itemIndex();
            const auto* store = window.findChild<ClientDataSet*>(u"CDS"_s);
            storeRecordFilled = store->rowCount() == 1 && store->text(0, store->field(25)) == u"店25"_s;
            window.close();
        });
        QCOMPARE(exitCode, 0);
        QCOMPARE(boxes.boxes().size(), 0);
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
        QTest::newRow("no database") << QString() << u"/nonexistent/folder/kovrin.fdb"_s
                                     << u"^SQL Server Error: .*/nonexistent/folder/kovrin\\.fdb.*\\.$"_s;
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
        if (!database.isEmpty())
            site.folder.write(
                u"dbxconnections.ini"_s,
                u"[Tolmar]\nDriverName=Interbase\nDatabase=%1\nUser_Name=SYSDBA\n"_s.arg(database));
        MessageBoxReader boxes;
        bool shown = false;
        const int exitCode = runProgram([&](TFormKovrin&) { shown = true; });
        QCOMPARE(exitCode, 1);
        QVERIFY(!shown);
        QVERIFY(!FormKovrin);
        // One box only: the store's record (the create handler) was never built.
        QCOMPARE(boxes.boxes().size(), 1);
        const auto& box = boxes.boxes().constFirst();
        QCOMPARE(box.caption, u"Application Error"_s);
        const QStringList lines = box.text.split(u"\r\n"_s);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(QRegularExpression(u"^Exception EDatabaseError in module tst_startup at [0-9A-F]{8}\\.$"_s)
                     .match(lines.at(0))
                     .hasMatch(),
                 qPrintable(lines.at(0)));
        QVERIFY2(QRegularExpression(secondLine, QRegularExpression::DotMatchesEverythingOption)
                     .match(lines.at(1))
                     .hasMatch(),
                 qPrintable(lines.at(1)));
    }

    void aMissingStoreTableIsReportedAndTheWindowComesUp()
    {
        Site site(customers());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        MessageBoxReader boxes;
        QStringList ids;
        const int exitCode = runProgram([&](TFormKovrin& window) {
            ids = listedIds(window);
            window.close();
        });
        QCOMPARE(exitCode, 0);
        QCOMPARE(ids.size(), 4);
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().constFirst().caption, kovrin::Application::title());
        QVERIFY2(boxes.boxes().constFirst().text.contains(u"STORE_CHOISE"_s),
                 qPrintable(boxes.boxes().constFirst().text));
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
        QCOMPARE(unselected, u"C003 C004"_s.split(u' '));
        QCOMPARE(all.size(), 4);
    }

    void closingWritesAPendingTick()
    {
        Site site(customers() + storeChoice());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        runProgram([&](TFormKovrin& window) {
            ClientDataSet& list = customerList(window);
            list.setCurrentRow(2);
            list.edit();
            list.fieldByName(u"SELECT_YN"_s).setAsString(u"Y"_s);
            list.fieldByName(u"SMEMO2"_s).setAsString(u"結束前勾選"_s);
            QTest::mouseClick(window.findChild<kovrin::SpeedButton*>(u"SpeedButton2"_s), Qt::LeftButton);
        });
        QCOMPARE(
            site.db.column(
                u"select trim(SELECT_YN) || '|' || cast(SMEMO2 as varchar(100)) from CUSTOMER where CUST_ID = 'C003'"_s),
            QStringList{u"Y|結束前勾選"_s});
    }

    void aFailedWriteOnClosingKeepsTheWindowOpen()
    {
        Site site(customers() + CustomerTables::refuseMemoTrigger() + storeChoice());
        QVERIFY2(site.db.isValid(), qPrintable(site.db.error()));
        MessageBoxReader boxes;
        bool openAfterFirstClose = false;
        runProgram([&](TFormKovrin& window) {
            ClientDataSet& list = customerList(window);
            list.edit();
            list.fieldByName(u"SMEMO2"_s).setAsString(u"refuse me"_s);
            window.close();
            openAfterFirstClose = window.isVisible();
            QCOMPARE(list.state(), ClientDataSet::State::Edit);
            list.cancel(); // the operator gives the change up
            window.close();
        });
        QVERIFY(openAfterFirstClose);
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY(boxes.boxes().constFirst().text.contains(u"refused by the database"_s));
        QCOMPARE(
            site.db.column(u"select cast(SMEMO2 as varchar(100)) from CUSTOMER where CUST_ID = 'C001'"_s),
            QStringList{u"老客戶"_s});
    }
};

int main(int argc, char** argv)
{
    kovrin::Application app(argc, argv);
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
