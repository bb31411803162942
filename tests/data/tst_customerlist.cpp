/*
 * Runs the customer list against a real database to pin down what a post sends, what it leaves
 * alone and what happens when it fails. A desk joins a connection to a list and installs the
 * before-post hook, which counts the call and then has the list write the selection back. Tests
 * change fields through the data set, trigger a post by moving or by switching the view, and then
 * read the table through a separate client. That client can only get at the file once the desk's
 * connection is closed, so closing comes before reading.
 */
#include "CustomerTables.h"
#include "FailureOf.h"
#include "ProgramFolder.h"
#include "TestDatabase.h"
#include "core/Big5Codec.h"
#include "data/CustomerList.h"
#include "data/CustomerRecord.h"
#include "data/ViewFilter.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "dbx/SqlConnection.h"
#include "dbx/SqlQuery.h"

#include <QtTest>

using ds::ClientDataSet;
using State = ds::ClientDataSet::State;

namespace {

/// One desk: a connection of its own and the customer list on it, counting the write-backs.
struct Desk
{
    // The order of these members matters: the list takes the connection's address and the data set
    // pointer comes from the list. Destruction runs the other way, so the list goes while its
    // connection still exists.
    dbx::SqlConnection connection;
    CustomerList list{&connection};
    ClientDataSet* customers = list.dataSet();
    int writes = 0;

    // The hook captures this, so a desk has to stay at the address where it was built.
    explicit Desk(const QString& programDir)
    {
        connection.setProgramDir(programDir);
        connection.setSettingsPlace(ProgramFolder::settingsPlace());
        customers->setBeforePost([this] {
            // Counted before the write, so a write the database refuses still counts, while a post
            // stopped before the hook does not.
            ++writes;
            list.writeSelection();
        });
    }
    void open()
    {
        connection.open();
        customers->open();
    }
    ds::Field& field(const char* name) const { return customers->fieldByName(QString::fromLatin1(name)); }
    QStringList ids() const
    {
        QStringList out;
        for (int r = 0; r < customers->rowCount(); ++r)
            out << customers->text(r, field("CUST_ID"));
        return out;
    }
    // QVERIFY returns only from this helper. An unknown id marks the test as failed, but the
    // caller carries on with the row unchanged.
    void moveTo(const QString& id)
    {
        const int row = int(ids().indexOf(id));
        QVERIFY(row >= 0);
        customers->setCurrentRow(row);
    }
    // Moves first and edits second, because a move ends whatever edit is open.
    void edit(const QString& id, const char* name, const QString& value)
    {
        moveTo(id);
        customers->edit();
        field(name).setAsString(value);
    }
    /// Leaves the row, as the operator does by moving on.
    void leave() { customers->setCurrentRow(customers->currentRow() == 0 ? 1 : 0); }
};

/// A database of five customers and the settings that name it; made before a desk and gone after it.
struct FiveCustomers
{
    // The folder is built from the database, so the database must be declared before it.
    TestDatabase db{CustomerTables::fiveCustomers()};
    ProgramFolder folder{db};
};

/// The customer list of one desk over the five customers.
struct ListOverFive : FiveCustomers, Desk
{
    // Bases are built in the order they are listed, so the folder exists when its path is handed
    // to the desk. On destruction the desk and its connection go first, before the database they
    // use.
    ListOverFive() : Desk(folder.path()) {}
    // Hides the desk's own open so that a database that could not be made is reported with its
    // error text instead of as a failed connection.
    void open()
    {
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        Desk::open();
    }
    /// What the database holds, read by another client: "flag|memo" per listed key.
    QStringList stored(const QStringList& keys)
    {
        connection.close(); // the embedded engine holds the file while connected
        QStringList out;
        // The result keeps null and empty apart: a flag N with an empty memo reads "N|", with a
        // null memo "N|<null>". The key is pasted into the SQL text, so it must not contain a
        // quote.
        for (const QString& key : keys)
            out += db.column(QStringLiteral("select coalesce(trim(SELECT_YN), '<null>') || '|' || "
                                            "coalesce(cast(SMEMO2 as varchar(200)), '<null>') from CUSTOMER "
                                            "where CUST_ID = '%1'")
                                 .arg(key));
        // Reconnects so that the test can go on using the list; the rows already loaded are not
        // fetched again here.
        connection.open();
        return out;
    }
};

} // namespace

class TestCustomerList : public QObject
{
    Q_OBJECT

private slots:
    void itsPartsAreLinkedAndNamedAsDesignedUnderTheirOwner()
    {
        dbx::SqlConnection connection;
        QObject owner;
        {
            // The inner block ends the list's life while the owner is still there, so the check
            // after it can see whether the parts were left behind.
            CustomerList list(&connection, &owner);
            QCOMPARE(owner.findChild<ClientDataSet*>(QStringLiteral("CDS_Cust")), list.dataSet());
            QCOMPARE(owner.findChild<ds::DataSetProvider*>(QStringLiteral("DSP_Cust")), list.provider());
            QCOMPARE(list.provider()->dataSet(), list.query());
            QVERIFY(list.dataSet()->providerName().isEmpty()); // handed over, not looked up by name
            QCOMPARE(list.query()->name(), QStringLiteral("SQL_Cust"));
            QCOMPARE(list.query()->sql(), CustomerRecord::kSelectAll);
            QCOMPARE(list.query()->connection(), &connection);
            QCOMPARE(list.writeBackQuery()->name(), QStringLiteral("SQLQuery2"));
            QCOMPARE(list.writeBackQuery()->connection(), &connection);
            QCOMPARE(list.dataSet()->fieldCount(), int(CustomerRecord::fields().size()));
        }
        QVERIFY(owner.children().isEmpty()); // the list took its parts with it
    }

    void theListInstallsNoBeforePostOfItsOwn()
    {
        // The owner's hook is the one route of a post to the database (the window's
        // CDS_CustBeforePost); without one, a post stays in the list.
        FiveCustomers five;
        QVERIFY2(five.db.isValid(), qPrintable(five.db.error()));
        {
            dbx::SqlConnection connection;
            connection.setProgramDir(five.folder.path());
            connection.setSettingsPlace(ProgramFolder::settingsPlace());
            CustomerList list(&connection);
            connection.open();
            list.dataSet()->open();
            // The list opens on its first row, C001, whose stored flag is Y. The post changes it
            // to N in the list, and the Y read back below shows that nothing was sent.
            list.dataSet()->edit();
            list.dataSet()->fieldByName(QStringLiteral("SELECT_YN")).setAsString(QStringLiteral("N"));
            list.dataSet()->post();
            QCOMPARE(list.dataSet()->text(0, list.dataSet()->fieldByName(QStringLiteral("SELECT_YN"))),
                     QStringLiteral("N"));
        }
        // By now the block has ended and taken the connection with it, so the other client can
        // open the file.
        QCOMPARE(five.db.column(QStringLiteral("select SELECT_YN from CUSTOMER where CUST_ID = 'C001'")),
                 QStringList{QStringLiteral("Y")});
    }

    void opensEveryCustomerByNumberWithTheRecordsFields()
    {
        ListOverFive list;
        list.open();
        QCOMPARE(list.ids(), QStringLiteral("C001 C002 C003 C004 C005").split(QLatin1Char(' ')));
        QCOMPARE(list.customers->fieldCount(), 65);
        QCOMPARE(list.field("CUST_NAME").asString(), QStringLiteral("台灣精密工業股份有限公司"));
        QCOMPARE(list.field("SMEMO2").asString(), QStringLiteral("老客戶"));
        QCOMPARE(list.field("CASH_DISCOUNT").asString(), QStringLiteral("0.95"));
        // Two columns more than there are fields: columns without a field are still loaded with
        // each row.
        QCOMPARE(int(list.customers->columns().size()), 67);
    }

    void eachViewListsWhatTheDatabaseHolds_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("ids");
        QTest::newRow("all") << 0 << "C001 C002 C003 C004 C005";
        QTest::newRow("selected") << 1 << "C001";
        // Only a capital Y counts as selected. Going by the label, C002 is null, C003 holds N,
        // C004 is empty and C005 has the small y; a plain "not equal to Y" in SQL would lose the
        // null row.
        QTest::newRow("unselected: null, N, empty, lower-case y") << 2 << "C002 C003 C004 C005";
    }
    void eachViewListsWhatTheDatabaseHolds()
    {
        QFETCH(int, view);
        QFETCH(QString, ids);
        ListOverFive list;
        list.open();
        ViewFilter::show(*list.customers, view);
        QCOMPARE(list.ids().join(QLatin1Char(' ')), ids);
        // The command text stays on the data set after the switch, so it also tells which view is
        // showing.
        QCOMPARE(list.customers->commandText(), ViewFilter::command(view));
    }

    void switchingPostsAPendingTickFirst()
    {
        ListOverFive list;
        list.open();
        list.moveTo(QStringLiteral("C002"));
        list.customers->edit();
        list.field("SELECT_YN").setAsString(QStringLiteral("Y"));
        ViewFilter::show(*list.customers, 1);
        // C002 can only be listed here if its tick reached the database before the new query ran;
        // querying first would have given C001 alone.
        QCOMPARE(list.ids(), QStringLiteral("C001 C002").split(QLatin1Char(' ')));
        QCOMPARE(list.writes, 1);
    }

    // A switch differs from a move here: moving off a row that was put in edit but not changed
    // cancels the edit, while switching posts it and so runs the hook.
    void anUnchangedEditIsStillWrittenByASwitch()
    {
        ListOverFive list;
        list.open();
        list.customers->edit();
        ViewFilter::show(*list.customers, 0);
        QCOMPARE(list.writes, 1);
        QCOMPARE(list.stored({QStringLiteral("C001")}), QStringList{QStringLiteral("Y|老客戶")});
    }

    // An appended row is thrown away by a switch even though fields were typed into it. The hook
    // does not run, and the list comes back with the five stored rows.
    void aNewUnpostedRowIsDroppedBySwitching()
    {
        ListOverFive list;
        list.open();
        list.customers->append();
        list.field("CUST_ID").setAsString(QStringLiteral("C009"));
        list.field("SELECT_YN").setAsString(QStringLiteral("Y"));
        ViewFilter::show(*list.customers, 0);
        QCOMPARE(list.writes, 0);
        QCOMPARE(list.ids().size(), 5);
    }

    void aFailedPostKeepsTheOldViewInEdit()
    {
        ListOverFive list;
        list.open();
        list.customers->edit();
        // The test database rejects this memo text, which gives a write that fails on the server
        // and not in the client.
        list.field("SMEMO2").setAsString(QStringLiteral("refuse me"));
        const QString message = failureOf([&] { ViewFilter::show(*list.customers, 1); });
        QVERIFY2(message.startsWith(QLatin1String("SQL Server Error: ")) &&
                     message.contains(QLatin1String("refused by the database")),
                 qPrintable(message));
        // The post comes first in a switch, so its failure leaves everything after it undone: the
        // row is still in edit, the five rows are still loaded and the command text is still
        // empty.
        QCOMPARE(list.customers->state(), State::Edit);
        QCOMPARE(list.ids().size(), 5);
        QCOMPARE(list.customers->commandText(), QString());
    }

    void aFailedRequeryLeavesTheListClosedUntilTheNextSwitch()
    {
        ListOverFive list;
        list.open();
        list.connection.close(); // the connection is gone
        QVERIFY(!failureOf([&] { ViewFilter::show(*list.customers, 1); }).isEmpty());
        QVERIFY(!list.customers->isActive());
        list.connection.open();
        // The switch also works from a closed data set. With nothing to post, it sets the command
        // and opens the list.
        ViewFilter::show(*list.customers, 2);
        QCOMPARE(list.ids(), QStringLiteral("C002 C003 C004 C005").split(QLatin1Char(' ')));
    }

    void postingWritesFlagAndMemoByKey()
    {
        ListOverFive list;
        list.open();
        list.moveTo(QStringLiteral("C002"));
        list.customers->edit();
        list.field("SELECT_YN").setAsString(QStringLiteral("Y"));
        list.field("SMEMO2").setAsString(QStringLiteral("週三前寄出型錄"));
        // The name is changed along with the other two fields, and the requery at the end shows
        // that it was not stored.
        list.field("CUST_NAME").setAsString(QStringLiteral("改過的名字"));
        // Moving off a changed row posts it, which is how the write is triggered here.
        list.customers->next();
        QCOMPARE(list.writes, 1);

        // Unticking an existing tick writes N; an empty memo is stored as empty, not null.
        list.moveTo(QStringLiteral("C001"));
        list.customers->edit();
        list.field("SELECT_YN").setAsString(QStringLiteral("N"));
        list.field("SMEMO2").setAsString(QString());
        list.customers->next();

        // C003 was never edited and serves as the control: it still has its N and its null memo.
        QCOMPARE(list.stored({QStringLiteral("C001"), QStringLiteral("C002"), QStringLiteral("C003")}),
                 (QStringList{QStringLiteral("N|"), QStringLiteral("Y|週三前寄出型錄"),
                              QStringLiteral("N|<null>")}));
        // Only the flag and memo reach the database.
        ViewFilter::show(*list.customers, 0);
        list.moveTo(QStringLiteral("C002"));
        QCOMPARE(list.field("CUST_NAME").asString(), QStringLiteral("陳美玲"));
    }

    void aRefusedWriteLeavesTheRowInEditAndTheDatabaseUnchanged()
    {
        ListOverFive list;
        list.open();
        list.customers->edit();
        list.field("SELECT_YN").setAsString(QStringLiteral("N"));
        list.field("SMEMO2").setAsString(QStringLiteral("refuse me"));
        QVERIFY(
            failureOf([&] { list.customers->next(); }).contains(QLatin1String("refused by the database")));
        // The hook's exception leaves through next() before the move happens, so the row stays
        // current and keeps its edit.
        QCOMPARE(list.customers->state(), State::Edit);
        QCOMPARE(list.customers->currentRow(), 0);
        // The refused text has to be dropped first, or the next move would try to post it again.
        list.customers->cancel();
        QCOMPARE(list.stored({QStringLiteral("C001")}), QStringList{QStringLiteral("Y|老客戶")});
    }

    // The key used for the update is the one loaded from the database, not the one now in the
    // field. C003 is retyped as C004, yet the tick lands on C003 and the real C004 keeps its empty
    // flag and memo.
    void aLoadedRowIsWrittenByTheKeyItWasLoadedWith()
    {
        ListOverFive list;
        list.open();
        list.moveTo(QStringLiteral("C003"));
        list.customers->edit();
        list.field("CUST_ID").setAsString(QStringLiteral("C004"));
        list.field("SELECT_YN").setAsString(QStringLiteral("Y"));
        list.customers->first();
        QCOMPARE(list.stored({QStringLiteral("C003"), QStringLiteral("C004")}),
                 (QStringList{QStringLiteral("Y|<null>"), QStringLiteral("|")}));
    }

    // A new row has no loaded key, so the typed one is used. As C002 already exists, the write
    // changes that customer, and one row comes back for the key.
    void anInsertedRowIsWrittenByItsOwnKey()
    {
        ListOverFive list;
        list.open();
        list.customers->append();
        list.field("CUST_ID").setAsString(QStringLiteral("C002"));
        list.field("SELECT_YN").setAsString(QStringLiteral("Y"));
        list.field("SMEMO2").setAsString(QStringLiteral("新增列"));
        list.customers->first();
        QCOMPARE(list.stored({QStringLiteral("C002")}), QStringList{QStringLiteral("Y|新增列")});
    }

    // Two desks: B loaded its list before A wrote; B's write leaves A's value alone.
    void aDeskNeverOverwritesWhatItDidNotChange_data()
    {
        QTest::addColumn<QString>("fieldA");
        QTest::addColumn<QString>("valueA");
        QTest::addColumn<QString>("fieldB");
        QTest::addColumn<QString>("valueB");
        QTest::addColumn<QString>("stored");
        QTest::newRow("A's memo survives B's tick")
            << QStringLiteral("SMEMO2") << QStringLiteral("memoA") << QStringLiteral("SELECT_YN")
            << QStringLiteral("Y") << QStringLiteral("Y|memoA");
        QTest::newRow("A's tick survives B's memo")
            << QStringLiteral("SELECT_YN") << QStringLiteral("Y") << QStringLiteral("SMEMO2")
            << QStringLiteral("memoB") << QStringLiteral("Y|memoB");
        // Nothing checks whether the row changed since it was loaded: when both desks change the
        // same field, B's N simply replaces A's Y.
        QTest::newRow("the last tick posted stays")
            << QStringLiteral("SELECT_YN") << QStringLiteral("Y") << QStringLiteral("SELECT_YN")
            << QStringLiteral("N") << QStringLiteral("N|<null>");
    }
    void aDeskNeverOverwritesWhatItDidNotChange()
    {
        QFETCH(QString, fieldA);
        QFETCH(QString, valueA);
        QFETCH(QString, fieldB);
        QFETCH(QString, valueB);
        QFETCH(QString, stored);
        ListOverFive list;
        QVERIFY2(list.db.isValid(), qPrintable(list.db.error()));
        {
            Desk deskA(list.folder.path());
            Desk deskB(list.folder.path());
            // Both lists are loaded before either desk writes, so B works from values that are out
            // of date once A has posted.
            deskA.open();
            deskB.open();
            // The temporary byte array lives until the end of this statement, long enough for the
            // pointer passed to edit.
            deskA.edit(QStringLiteral("C002"), fieldA.toLatin1().constData(), valueA);
            deskA.leave();
            deskB.edit(QStringLiteral("C002"), fieldB.toLatin1().constData(), valueB);
            deskB.leave();
        }
        QCOMPARE(list.stored({QStringLiteral("C002")}), QStringList{stored});
    }

    void editingOnlyTheNameSendsNothing()
    {
        ListOverFive list;
        // Marks every row an UPDATE reaches.
        list.db.isql(QStringLiteral("SET TERM ^ ;\nCREATE TRIGGER MARK_UPDATE FOR CUSTOMER BEFORE UPDATE AS "
                                    "BEGIN NEW.CHG_USER = 'UPDATED'; END^\nSET TERM ; ^\nCOMMIT;\n"));
        list.open();
        list.moveTo(QStringLiteral("C002"));
        list.customers->edit();
        list.field("CUST_NAME").setAsString(QStringLiteral("改過的名字"));
        list.customers->next();
        // C003 is the counterpart: its tick does send an UPDATE, which proves that the trigger
        // works and that the dash for C002 means no statement reached it.
        list.moveTo(QStringLiteral("C003"));
        list.customers->edit();
        list.field("SELECT_YN").setAsString(QStringLiteral("Y"));
        list.customers->next();
        list.connection.close();
        QCOMPARE(list.db.column(QStringLiteral("select CUST_ID || ':' || coalesce(CHG_USER, '-') from "
                                               "CUSTOMER where CUST_ID in ('C002', 'C003') order by 1")),
                 (QStringList{QStringLiteral("C002:-"), QStringLiteral("C003:UPDATED")}));
    }

    // A stored memo that standard Big5 cannot encode is not sent again when only the flag changes;
    // new text of that kind is still refused before anything is sent.
    void aStoredMemoOutsideStandardBig5DoesNotBlockATick_data()
    {
        QTest::addColumn<QByteArray>("memoBytes");
        QTest::newRow("ETEN extension 碁") << QByteArray::fromHex("a7bbf9d6"); // 宏碁
        QTest::newRow("code without a character") << QByteArray::fromHex("a7bba3e1");
    }
    void aStoredMemoOutsideStandardBig5DoesNotBlockATick()
    {
        QFETCH(QByteArray, memoBytes);
        ListOverFive list;
        QVERIFY2(list.db.isValid(), qPrintable(list.db.error()));
        list.connection.open();
        {
            // The memo is stored as a hex literal because the codec would refuse to send these
            // characters as text. The block ends the query's life before the list is opened.
            dbx::SqlQuery raw(QStringLiteral("raw"), &list.connection);
            raw.setSql(QStringLiteral("UPDATE CUSTOMER SET SMEMO2 = x'%1' WHERE CUST_ID = 'C002'")
                           .arg(QString::fromLatin1(memoBytes.toHex())));
            const QString failure = failureOf([&] { raw.execSql(); });
            QVERIFY2(failure == QStringLiteral("<no failure>"), qPrintable(failure));
        }
        list.customers->open();
        list.moveTo(QStringLiteral("C002"));
        QVERIFY(!kovrin::Big5Codec::encode(list.field("SMEMO2").asString())); // would be refused if sent
        list.customers->edit();
        list.field("SELECT_YN").setAsString(QStringLiteral("Y"));
        list.customers->next();
        QCOMPARE(list.customers->state(), State::Browse);
        list.connection.close();
        // Compares byte lengths, as the text could not be compared through Big5. Both memos are
        // four bytes long, and a rewrite with replacement characters or an empty memo would
        // normally change that.
        QCOMPARE(list.db.column(
                     QStringLiteral("select trim(SELECT_YN) || ':' || octet_length(SMEMO2) from CUSTOMER "
                                    "where CUST_ID = 'C002'")),
                 QStringList{QStringLiteral("Y:%1").arg(memoBytes.size())});
        list.connection.open();

        // Typing such a character is refused when it is written into the field.
        list.moveTo(QStringLiteral("C002"));
        list.customers->edit();
        // The refusal comes from the field and not from the later post, and the message names the
        // character.
        QVERIFY(failureOf([&] {
                    list.field("SMEMO2").setAsString(QStringLiteral("宏碁"));
                }).contains(QStringLiteral("碁")));
    }

    // The required check runs before the hook, so the count stays at 0 and the tick made in the
    // same edit is not sent either. The message uses the field's label, not its column name.
    void anEmptyKeyIsRefusedBeforeAnyStatement()
    {
        ListOverFive list;
        list.open();
        list.moveTo(QStringLiteral("C002"));
        list.customers->edit();
        list.field("SELECT_YN").setAsString(QStringLiteral("Y"));
        list.field("CUST_ID").setAsString(QStringLiteral("C099"));
        list.field("CUST_ID").setAsString(QString()); // typed, then cleared
        QCOMPARE(failureOf([&] { list.customers->next(); }),
                 QStringLiteral("Field '客戶代號' must have a value"));
        QCOMPARE(list.writes, 0);
        QCOMPARE(list.customers->state(), State::Edit);
        QCOMPARE(list.stored({QStringLiteral("C002")}), QStringList{QStringLiteral("<null>|<null>")});
    }

    // Same rule for an appended row whose key was never filled in: moving away fails, and the row
    // stays in insert so that the operator can complete it.
    void aRowWithoutKeyIsRefusedBeforeAnyStatement()
    {
        ListOverFive list;
        list.open();
        list.customers->append();
        list.field("SELECT_YN").setAsString(QStringLiteral("Y"));
        QCOMPARE(failureOf([&] { list.customers->first(); }),
                 QStringLiteral("Field '客戶代號' must have a value"));
        QCOMPARE(list.writes, 0);
        QCOMPARE(list.customers->state(), State::Insert);
    }
};

QTEST_GUILESS_MAIN(TestCustomerList)
#include "tst_customerlist.moc"
