/*
 * Drives SqlConnection and SqlQuery against real databases, through the driver library and the two
 * settings files that name driver and database. A typical test creates a TestDatabase, lays out a
 * ProgramFolder for it, lets the folder configure a connection, opens that and runs queries on it.
 * Settings are read when the connection opens, so files are rewritten before open(). Where a test
 * checks stored data through the database helper, it mostly closes its own connection first,
 * because an embedded engine holds the file. Failures are caught as text and compared with the
 * expected message.
 */
#include "FailureOf.h"
#include "ProgramFolder.h"
#include "SilentServer.h"
#include "TestDatabase.h"
#include "UserSettings.h"
#include "dbx/ColumnKindNames.h"
#include "dbx/DatabaseError.h"
#include "dbx/SqlConnection.h"
#include "dbx/SqlQuery.h"

#include <QtTest>

#include <unistd.h>

using dbx::EDatabaseError;
using dbx::SqlConnection;
using dbx::SqlQuery;

namespace {

// The macro has to expand to a string literal, as it is joined to the file name at compile time.
const QString kDriverLibrary = QStringLiteral(KOVRIN_PROGRAM_DIR "/libdbxint.so");

// Row A001 has a value in every column and A002 only its key, so each column can be read both
// filled and null. The inserts name no columns and one test reads them with select *, so the
// column order matters to both.
const QString kSchema = QStringLiteral(R"(
CREATE TABLE KINDS (
  ID VARCHAR(10) NOT NULL PRIMARY KEY,
  NAME VARCHAR(50),
  FLAG CHAR(1),
  AMOUNT DOUBLE PRECISION,
  DAYS INTEGER,
  MEMO BLOB SUB_TYPE TEXT,
  PRICE NUMERIC(15,2),
  BORN DATE
);
INSERT INTO KINDS VALUES ('A001', '客戶甲', 'Y', 1.5, 30, '備註一', 12.50, '2026-12-15');
INSERT INTO KINDS VALUES ('A002', NULL, NULL, NULL, NULL, NULL, NULL, NULL);
)");

} // namespace

// Qt Test runs each private slot as a test, once for each row where a slot of the same name ending
// in _data supplies rows. The class has no members: each test builds its own database and
// connection, so none depends on what another left behind.
class TestDbx : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests; if a check fails here, Qt Test runs none of them.
    void initTestCase()
    {
        // The per-user settings live in a test location, never the developer's own.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(QFile::exists(kDriverLibrary), "the driver library is built into the program folder");
    }

    void connectsThroughTheSettingsFiles()
    {
        TestDatabase db(kSchema);
        // Stops here with the helper's own error text, so a database that could not be made is not
        // mistaken for a fault in the connection.
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        ProgramFolder folder(db);
        SqlConnection connection;
        // Points the connection at the folder and its section; nothing is opened until open()
        // below.
        folder.configure(connection);
        connection.open();
        QVERIFY(connection.isConnected());

        SqlQuery query(QStringLiteral("SQLQuery1"), &connection);
        query.setSql(QStringLiteral("select ID, NAME from KINDS order by ID"));
        query.open();
        QCOMPARE(query.rowCount(), 2);
        QCOMPARE(query.value(0, 1).toString(), QStringLiteral("客戶甲"));
        // Ordering by ID puts A002 second, and its NAME was inserted as null.
        QVERIFY(query.value(1, 1).isNull());
    }

    // Turns the working [Tolmar] section into [Desk 7] and puts a decoy [Tolmar] in front of it
    // that names a driver which does not exist. A connection that ignored the section it was given
    // would meet the decoy and fail to open.
    void readsTheSectionItIsGiven()
    {
        TestDatabase db(kSchema);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        ProgramFolder folder(db);
        QFile file(folder.path() + QStringLiteral("dbxconnections.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        // The replacement runs on a copy, because replace() changes the string it is called on and
        // text is const.
        folder.write(QStringLiteral("dbxconnections.ini"),
                     QStringLiteral("[Tolmar]\nDriverName=Nowhere\n") +
                         QString(text).replace(QStringLiteral("[Tolmar]"), QStringLiteral("[Desk 7]")));
        SqlConnection connection;
        connection.setProgramDir(folder.path());
        // The first value is the section to read; the other two are left empty because the files
        // lie in the program folder.
        connection.setSettingsPlace({QStringLiteral("Desk 7"), {}, {}});
        connection.open();
        QVERIFY(connection.isConnected());
    }

    void aConnectionWithoutItsSectionIsRefused()
    {
        // The connection gets a name but no settings place, so it is refused before any file
        // matters, and the message starts with that name.
        SqlConnection connection(QStringLiteral("SQLConnection9"));
        QCOMPARE(failureOf([&] { connection.open(); }),
                 QStringLiteral("SQLConnection9: no section of the connection settings file given"));
        QVERIFY(!connection.isConnected());
    }

    // The settings files exist only in another folder while the connection's own program folder is
    // empty, so the open can succeed only by way of the per-user settings.
    void perUserSettingsNameTheFiles()
    {
        TestDatabase db(kSchema);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        ProgramFolder elsewhere(db);
        QTemporaryDir emptyProgramDir;
        // A named object rather than a temporary, so that it lives until after the open below.
        const UserSettings registered(elsewhere);
        SqlConnection connection;
        // The program folder is given with its closing slash, which QTemporaryDir::path() leaves
        // out.
        connection.setProgramDir(emptyProgramDir.path() + QLatin1Char('/'));
        connection.setSettingsPlace(ProgramFolder::settingsPlace());
        connection.open();
        QVERIFY(connection.isConnected());
    }

    // Each row spoils one thing in an otherwise working folder. A word in angle brackets as
    // content stands for an action on the file instead of new text, and %1 in an expected message
    // is filled with the folder's path when the test runs.
    void connectFailures_data()
    {
        QTest::addColumn<QString>("file");    // settings file to replace ("" for none)
        QTest::addColumn<QString>("content"); // its new text, "<remove>" to delete it
        QTest::addColumn<QString>("expected");
        // Takes the driver library, the vendor library and the entry point, in that order.
        const QString drivers =
            QStringLiteral("[Interbase]\nLibraryName=%1\nVendorLib=%2\nGetDriverFunc=%3\n");
        QTest::newRow("no connection settings file")
            << "dbxconnections.ini"
            << "<remove>"
            << "Driver/Connection Registry File '%1dbxconnections.ini' not found";
        QTest::newRow("no driver settings file")
            << "dbxdrivers.ini"
            << "<remove>"
            << "Driver/Connection Registry File '%1dbxdrivers.ini' not found";
        // A file that is there but cannot be read is not reported as missing.
        QTest::newRow("connection settings file is a folder")
            << "dbxconnections.ini"
            << "<folder>"
            << "Driver/Connection Registry File '%1dbxconnections.ini' cannot be read: it is a folder";
        QTest::newRow("driver settings file unreadable")
            << "dbxdrivers.ini"
            << "<unreadable>"
            << "Driver/Connection Registry File '%1dbxdrivers.ini' cannot be read: Permission denied";
        // The file is fine but lacks the section asked for. That is reported as the first property
        // that could not be read from it, not as a missing section.
        QTest::newRow("no Tolmar section") << "dbxconnections.ini"
                                           << "[Other]\nDriverName=Interbase\nDatabase=x.fdb\n"
                                           << "Missing DriverName property";
        QTest::newRow("no DriverName") << "dbxconnections.ini"
                                       << "[TOLMAR]\nDatabase=x.fdb\n"
                                       << "Missing DriverName property";
        // Section and key are in lower case here, yet the complaint is about Database. So [tolmar]
        // and drivername were both found, which shows that case does not matter.
        QTest::newRow("no Database") << "dbxconnections.ini"
                                     << "[tolmar]\ndrivername=Interbase\n"
                                     << "Missing Database property";
        // This row and the next two each get one of the three driver values wrong and keep the
        // other two right, so the message must name exactly the part that failed.
        QTest::newRow("driver library missing")
            << "dbxdrivers.ini"
            << drivers.arg(QStringLiteral("libnosuchdriver.so"), QStringLiteral("libfbclient.so.2"),
                           QStringLiteral("getSQLDriverINTERBASE"))
            << "Unable to Load libnosuchdriver.so";
        QTest::newRow("entry point missing")
            << "dbxdrivers.ini"
            << drivers.arg(QStringLiteral("libdbxint.so"), QStringLiteral("libfbclient.so.2"),
                           QStringLiteral("getSQLDriverNOSUCH"))
            << "Unable to Find Procedure getSQLDriverNOSUCH";
        QTest::newRow("vendor library missing")
            << "dbxdrivers.ini"
            << drivers.arg(QStringLiteral("libdbxint.so"), QStringLiteral("libnosuchclient.so.2"),
                           QStringLiteral("getSQLDriverINTERBASE"))
            << "Unable to Load libnosuchclient.so.2";
        // The value is a number but below the allowed range; as the message says, 0 is still
        // accepted.
        QTest::newRow("negative connect timeout")
            << "dbxconnections.ini"
            << "[Tolmar]\nDriverName=Interbase\nDatabase=x.fdb\nConnectTimeout=-5\n"
            << "Invalid value '-5' for ConnectTimeout in '%1dbxconnections.ini': expected seconds, 0 or more";
        QTest::newRow("bad setting")
            << "dbxconnections.ini"
            << "[Tolmar]\nDriverName=Interbase\nDatabase=x.fdb\nWaitOnLocks=Perhaps\n"
            << "Invalid value 'Perhaps' for WaitOnLocks in '%1dbxconnections.ini': "
               "expected True or False";
    }
    void connectFailures()
    {
        QFETCH(QString, file);
        QFETCH(QString, content);
        QFETCH(QString, expected);
        // No schema is needed, as each of these opens fails before a table could be used.
        TestDatabase db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        ProgramFolder folder(db);
        // Permission bits do not stop root, so the file would be read and the expected failure
        // would not come.
        if (content == QLatin1String("<unreadable>") && ::geteuid() == 0)
            QSKIP("root reads any file; run as another user to see an unreadable one");
        // For a folder the file has to go first, since mkdir fails while a file of that name
        // exists.
        if (content == QLatin1String("<remove>") || content == QLatin1String("<folder>"))
            folder.remove(file);
        if (content == QLatin1String("<folder>"))
            QVERIFY(QDir(folder.path()).mkdir(file));
        else if (content == QLatin1String("<unreadable>"))
            QVERIFY(QFile::setPermissions(folder.path() + file, QFileDevice::WriteOwner));
        else if (content != QLatin1String("<remove>"))
            folder.write(file, content);
        SqlConnection connection;
        folder.configure(connection);
        // Messages without %1 pass through arg() with their text unchanged, so one comparison
        // serves all rows.
        QCOMPARE(failureOf([&] { connection.open(); }), expected.arg(folder.path()));
        QVERIFY(!connection.isConnected());
    }

    // One connection goes through both kinds of server failure: first an open on a database file
    // that does not exist, then, after a good open, a query on an unknown table. In each case the
    // prefix is followed by the server's own words.
    void serverFailuresCarryTheServersMessage()
    {
        TestDatabase db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        ProgramFolder folder(db);
        SqlConnection connection;
        folder.configure(connection);

        // Written after configure() and still effective, because the file is read at open().
        // Passing both values to one arg() call fills them in a single pass, so a percent sign in
        // the path or password is not taken for a marker.
        folder.write(
            QStringLiteral("dbxconnections.ini"),
            QStringLiteral("[Tolmar]\nDriverName=Interbase\nDatabase=%1\nUser_Name=SYSDBA\nPassword=%2\n")
                .arg(db.connectString() + QStringLiteral(".missing"), db.password()));
        QString message = failureOf([&] { connection.open(); });
        QVERIFY2(message.startsWith(QLatin1String("SQL Server Error: ")), qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("I/O error")), qPrintable(message));

        // The same connection object must open normally once the settings are right, so a failed
        // open may leave nothing behind that blocks it.
        folder.writeConnection(db);
        connection.open();
        SqlQuery query(QStringLiteral("SQL_Cust"), &connection);
        // Setting the text does not fail by itself; the server judges it when the query is opened.
        query.setSql(QStringLiteral("select * from NO_SUCH_TABLE"));
        message = failureOf([&] { query.open(); });
        QVERIFY2(message.startsWith(QLatin1String("SQL Server Error: ")), qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("Table unknown")) &&
                     message.contains(QLatin1String("NO_SUCH_TABLE")),
                 qPrintable(message));
    }

    void fileNamesInServerMessagesReadAsTheSystemWritesThem()
    {
        TestDatabase db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        ProgramFolder folder(db);
        // Neither the folder nor the file exists, so the server has to quote the path in its
        // complaint. The path must come back as the same Chinese characters, not as bytes read in
        // the wrong encoding.
        const QString missing = db.dirPath() + QStringLiteral("/客戶資料/顧客.fdb");
        // Only the file part of the connect string is swapped, so anything the string holds
        // besides the path is kept.
        folder.write(
            QStringLiteral("dbxconnections.ini"),
            QStringLiteral("[Tolmar]\nDriverName=Interbase\nDatabase=%1\nUser_Name=SYSDBA\nPassword=%2\n")
                .arg(db.connectString().replace(db.filePath(), missing), db.password()));
        SqlConnection connection;
        folder.configure(connection);
        const QString message = failureOf([&] { connection.open(); });
        QVERIFY2(message.startsWith(QLatin1String("SQL Server Error: ")), qPrintable(message));
        QVERIFY2(message.contains(missing), qPrintable(message));
    }

    void aSilentServerIsGivenUpOnAfterTheConnectTimeout()
    {
        // A listener that accepts the test's attention but gives no reply: connecting gets
        // somewhere, and only the timeout can end the wait.
        SilentServer silent;
        QVERIFY(silent.isListening());

        TestDatabase db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        ProgramFolder folder(db);
        // The form is host/port:path. The path is never looked up, as no server answers.
        const QString database = QStringLiteral("127.0.0.1/%1:/srv/shop.fdb").arg(silent.port());
        folder.write(QStringLiteral("dbxconnections.ini"),
                     QStringLiteral("[Tolmar]\nDriverName=Interbase\nDatabase=%1\nUser_Name=SYSDBA\n"
                                    "Password=x\nConnectTimeout=1\n")
                         .arg(database));
        SqlConnection connection;
        folder.configure(connection);
        QElapsedTimer waited;
        // Started right before the open, so only the wait itself is measured.
        waited.start();
        QCOMPARE(failureOf([&] { connection.open(); }),
                 QStringLiteral("dbExpress Error: The database server did not answer within 1 s (%1)")
                     .arg(database));
        // The limit lies far above the 1 s in the settings, which leaves room for a slow machine
        // while still catching a wait that ignores the timeout.
        QVERIFY2(waited.elapsed() < 8000, qPrintable(QString::number(waited.elapsed())));
        QVERIFY(!connection.isConnected());
    }

    void wrongPasswordIsRefusedWithoutShowingIt()
    {
        TestDatabase db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // Without a server the open would succeed with any password, and there would be no failure
        // to look at.
        if (!db.viaServer())
            QSKIP("the embedded engine checks no password; run with KOVRIN_TEST_SERVER");
        ProgramFolder folder(db);
        // Distinctive enough not to turn up in a server message by chance, which the last check of
        // this test relies on.
        const QString wrong = QStringLiteral("Wr0ngPassw0rd");
        folder.write(
            QStringLiteral("dbxconnections.ini"),
            QStringLiteral("[Tolmar]\nDriverName=Interbase\nDatabase=%1\nUser_Name=SYSDBA\nPassword=%2\n")
                .arg(db.connectString(), wrong));
        SqlConnection connection;
        folder.configure(connection);
        const QString message = failureOf([&] { connection.open(); });
        QVERIFY2(message.startsWith(QLatin1String("SQL Server Error: ")), qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("Your user name and password are not defined")),
                 qPrintable(message));
        // The text goes to whoever sees the error, so the password tried must not be part of it.
        QVERIFY(!message.contains(wrong));
    }

    // Covers the whole life of a parameterised update: finding the names, binding values, running
    // it again across a closed and reopened connection, and asking for a name that is not there.
    void namedParametersAreBoundByNameAndSentInOrder()
    {
        TestDatabase db(kSchema);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        ProgramFolder folder(db);
        SqlConnection connection;
        folder.configure(connection);
        connection.open();

        SqlQuery update(QStringLiteral("SQLQuery2"), &connection);
        update.setSql(
            QStringLiteral("UPDATE KINDS SET FLAG = :FLAG,MEMO=:MEMO  WHERE ID = :ID and NAME <> ':NAME' "));
        // FLAG, MEMO and ID count; ':NAME' stands inside quotes and is plain text to be compared.
        QCOMPARE(update.params().size(), 3);
        // Values are set in the order MEMO, ID, FLAG while the statement has FLAG, MEMO, ID.
        // Sending them in the order they were set would put them in the wrong columns.
        update.paramByName(QStringLiteral("MEMO")).setAsBlob(QStringLiteral("請於週一送達，謝謝。"));
        update.paramByName(QStringLiteral("ID")).setAsString(QStringLiteral("A001"));
        update.paramByName(QStringLiteral("FLAG")).setAsString(QStringLiteral("N"));
        update.execSql();
        connection.close(); // the embedded engine holds the file while connected
        QCOMPARE(db.column(QStringLiteral(
                     "select FLAG || '|' || cast(MEMO as varchar(200)) from KINDS where ID = 'A001'")),
                 QStringList{QStringLiteral("N|請於週一送達，謝謝。")});
        // The query outlives the closed connection and keeps its values: ID is not set again and
        // must still be A001 for the next run.
        connection.open();

        // An empty text is an empty value, not a null; no matching row is no error.
        update.paramByName(QStringLiteral("MEMO")).setAsBlob(QString());
        // QString() is a null string, and even that is sent as an empty value.
        update.paramByName(QStringLiteral("FLAG")).setAsString(QString());
        update.execSql();
        connection.close();
        // coalesce would put the word null wherever a null had been stored, so the bare bars show
        // that both columns hold a value.
        QCOMPARE(
            db.column(QStringLiteral(
                "select coalesce(FLAG, 'null') || '|' || coalesce(cast(MEMO as varchar(200)), 'null') || '|' "
                "from KINDS where ID = 'A001'")),
            QStringList{QStringLiteral("||")});
        connection.open();
        // No row has this ID, and the run passes simply by not failing.
        update.paramByName(QStringLiteral("ID")).setAsString(QStringLiteral("Z999"));
        update.execSql();

        // The failure comes from the lookup itself, before anything is sent, and names the query
        // as well as the parameter.
        QCOMPARE(failureOf([&] { update.paramByName(QStringLiteral("NOPE")); }),
                 QStringLiteral("SQLQuery2: Parameter 'NOPE' not found"));
    }

    // A write-back statement run again and again is prepared once; the table it writes can still
    // be changed and dropped through the same connection, and the statement then follows it.
    void aRepeatedStatementFollowsItsTableThroughDefinitions()
    {
        TestDatabase db(kSchema);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        ProgramFolder folder(db);
        SqlConnection connection;
        folder.configure(connection);
        connection.open();
        SqlQuery update(QStringLiteral("SQLQuery2"), &connection);
        SqlQuery other(QStringLiteral("SQLQuery3"), &connection);
        // Clears and sets the text for each run, even when it is unchanged, and fills both
        // parameters, so no run leans on values left from the one before.
        const auto write = [&](const QString& sql, const QString& flag) {
            update.close();
            update.clearSql();
            update.setSql(sql);
            update.paramByName(QStringLiteral("FLAG")).setAsString(flag);
            update.paramByName(QStringLiteral("ID")).setAsString(QStringLiteral("A001"));
            update.execSql();
        };
        const QString setFlag = QStringLiteral("UPDATE KINDS SET FLAG = :FLAG  WHERE ID = :ID ");
        write(setFlag, QStringLiteral("Y"));
        // The second run with the same text makes sure a prepared statement is in use before the
        // table changes under it.
        write(setFlag, QStringLiteral("N"));

        // The change goes through another query on the same connection. A prepared statement still
        // holding on to the table would make the server refuse it as in use.
        other.setSql(QStringLiteral("ALTER TABLE KINDS ALTER FLAG TYPE CHAR(3)"));
        other.execSql();
        // Three characters do not fit the old CHAR(1), so this works only if the statement has
        // picked up the new column size.
        write(setFlag, QStringLiteral("YES"));
        // CHAR values are padded with spaces, which trim removes before the comparison.
        other.setSql(QStringLiteral("select trim(FLAG) from KINDS where ID = 'A001'"));
        other.open();
        QCOMPARE(other.value(0, 0).toString(), QStringLiteral("YES"));

        other.setSql(QStringLiteral("DROP TABLE KINDS"));
        other.execSql();
        // With the table gone the write must fail, and with the server's message naming the table,
        // not with a stale success.
        const QString message = failureOf([&] { write(setFlag, QStringLiteral("N")); });
        QVERIFY2(message.startsWith(QLatin1String("SQL Server Error: ")) &&
                     message.contains(QLatin1String("KINDS")),
                 qPrintable(message));
        // The new table has the same name but only two columns and a shorter FLAG, so nothing
        // remembered about the old one fits it.
        other.setSql(QStringLiteral("CREATE TABLE KINDS (ID VARCHAR(10), FLAG CHAR(1))"));
        other.execSql();
        other.setSql(QStringLiteral("INSERT INTO KINDS VALUES ('A001', 'N')"));
        other.execSql();
        // The same text has just failed; it must work again now that the table is back.
        write(setFlag, QStringLiteral("Y"));
        other.setSql(QStringLiteral("select trim(FLAG) from KINDS where ID = 'A001'"));
        other.open();
        QCOMPARE(other.value(0, 0).toString(), QStringLiteral("Y"));
    }

    // Reads the description of every column and then the values of the row that is filled. The
    // order follows the CREATE TABLE statement, since the query uses select *.
    void columnsReportNameKindAndSize()
    {
        TestDatabase db(kSchema);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        ProgramFolder folder(db);
        SqlConnection connection;
        folder.configure(connection);
        connection.open();
        SqlQuery query(QStringLiteral("SQLQuery1"), &connection);
        query.setSql(QStringLiteral("select * from KINDS order by ID"));
        query.open();

        // Sizes are bytes of the column's character set: two per BIG_5 character.
        QStringList described;
        for (const auto& c : query.columns())
            described << QStringLiteral("%1 %2 %3")
                             .arg(QString::fromStdString(c.name), dbx::columnKindName(c.kind))
                             .arg(c.size);
        // VARCHAR(10) gives 20 bytes, VARCHAR(50) gives 100 and CHAR(1) gives 2. Kinds other than
        // these texts report 0.
        QCOMPARE(described,
                 QStringLiteral("ID String 20|NAME String 100|FLAG FixedChar 2|AMOUNT Float 0|DAYS Integer 0|"
                                "MEMO Memo 0|PRICE BCD 0|BORN Date 0")
                     .split(QLatin1Char('|')));
        QCOMPARE(query.value(0, 3).toDouble(), 1.5);
        QCOMPARE(query.value(0, 4).toLongLong(), 30);
        QCOMPARE(query.value(0, 5).toString(), QStringLiteral("備註一"));
        // The fixed-point value arrives as text with both its decimals; a floating point value
        // would have lost the closing zero.
        QCOMPARE(query.value(0, 6).toString(), QStringLiteral("12.50"));
        QCOMPARE(query.value(0, 7).toString(), QStringLiteral("2026-12-15"));
    }

    void chineseTextRoundTrips_data()
    {
        QTest::addColumn<QString>("serverCharSet");
        // A null string here means that the setting is left out of the file altogether.
        QTest::newRow("character set absent: Big5 bytes") << QString();
        QTest::newRow("UTF8") << QStringLiteral("UTF8");
    }
    // Writes Chinese text, reads it back through the same connection and then through another
    // client, and finally tries a text that the column's character set lacks. Both settings must
    // give the same results.
    void chineseTextRoundTrips()
    {
        QFETCH(QString, serverCharSet);
        TestDatabase db(kSchema);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        ProgramFolder folder(db);
        if (!serverCharSet.isEmpty())
            folder.writeConnection(db, QStringLiteral("ServerCharSet=%1\n").arg(serverCharSet));
        SqlConnection connection;
        folder.configure(connection);
        connection.open();

        SqlQuery update(QStringLiteral("SQLQuery2"), &connection);
        update.setSql(QStringLiteral("UPDATE KINDS SET NAME = :NAME, MEMO = :MEMO WHERE ID = :ID"));
        update.paramByName(QStringLiteral("NAME")).setAsString(QStringLiteral("臺北市信義區松仁路１００號"));
        // The characters 許, 功 and 蓋 each have 0x5C, the code of the backslash, as their second
        // byte in Big5. Code that treats those bytes as an escape would damage this text.
        update.paramByName(QStringLiteral("MEMO")).setAsBlob(QStringLiteral("許功蓋：「貨到付款」"));
        // A002 starts out with nulls in these columns, so what is read back can only come from
        // this update.
        update.paramByName(QStringLiteral("ID")).setAsString(QStringLiteral("A002"));
        update.execSql();

        SqlQuery select(QStringLiteral("SQLQuery1"), &connection);
        select.setSql(QStringLiteral("select NAME, MEMO from KINDS where ID = 'A002'"));
        select.open();
        QCOMPARE(select.value(0, 0).toString(), QStringLiteral("臺北市信義區松仁路１００號"));
        QCOMPARE(select.value(0, 1).toString(), QStringLiteral("許功蓋：「貨到付款」"));
        // What another client reads back is the same text, so the database holds real Big5.
        connection.close();
        QCOMPARE(db.column(QStringLiteral("select NAME from KINDS where ID = 'A002'")),
                 QStringList{QStringLiteral("臺北市信義區松仁路１００號")});
        connection.open();

        // A text Big5 cannot hold is refused, and nothing is stored.
        update.paramByName(QStringLiteral("NAME")).setAsString(QStringLiteral("简体字这里"));
        // Either wording passes, one that shows the character or one that speaks of
        // transliteration, so the test does not depend on which side refuses the text.
        const QString message = failureOf([&] { update.execSql(); });
        QVERIFY2(message.contains(QStringLiteral("简")) || message.contains(QLatin1String("transliterate")),
                 qPrintable(message));
        connection.close();
        // The row still holds the name from the first update, so the refused one changed nothing.
        QCOMPARE(db.column(QStringLiteral("select NAME from KINDS where ID = 'A002'")),
                 QStringList{QStringLiteral("臺北市信義區松仁路１００號")});
    }

    // The rows differ in how the server goes away, whether a write is tried during the gap, and
    // whether a write or a query is the first to meet the restarted server.
    void survivesARestartedServer_data()
    {
        QTest::addColumn<QString>("stop"); // how the server goes away
        QTest::addColumn<bool>("triedWhileAway");
        QTest::addColumn<bool>("writeFirst");
        QTest::newRow("stopped, a write fails while it is away") << "pause" << true << true;
        QTest::newRow("died, unnoticed, then a write") << "crash" << false << true;
        QTest::newRow("died, unnoticed, then a query") << "crash" << false << false;
    }
    // Uses a connection, loses the server under it, brings the server back and carries on with the
    // same objects. Neither connection nor queries are opened anew by the test, so recovery has to
    // happen inside them.
    void survivesARestartedServer()
    {
        QFETCH(QString, stop);
        QFETCH(bool, triedWhileAway);
        QFETCH(bool, writeFirst);
        // The helper returns the reason why the server cannot be controlled, or an empty text if
        // it can.
        if (const QString missing = TestDatabase::serverControlMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        TestDatabase db(kSchema);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        ProgramFolder folder(db);
        SqlConnection connection;
        folder.configure(connection);
        connection.open();
        SqlQuery update(QStringLiteral("SQLQuery2"), &connection);
        update.setSql(QStringLiteral("UPDATE KINDS SET FLAG = :FLAG,MEMO=:MEMO  WHERE ID = :ID "));
        update.paramByName(QStringLiteral("ID")).setAsString(QStringLiteral("A001"));
        update.paramByName(QStringLiteral("MEMO")).setAsBlob(QStringLiteral("改寄公司"));
        update.paramByName(QStringLiteral("FLAG")).setAsString(QStringLiteral("N"));
        // Run once before the stop, so connection and statement are both in use when the server
        // disappears. FLAG is now N.
        update.execSql();
        SqlQuery select(QStringLiteral("SQL_Cust"), &connection);
        select.setSql(QStringLiteral("select trim(FLAG) from KINDS where ID = 'A001'"));

        // Whatever happens below, the server runs again afterwards for the other tests.
        auto resume = qScopeGuard([] { TestDatabase::controlServer(QStringLiteral("resume")); });
        QString problem = TestDatabase::controlServer(stop);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Only sets the value in the query; nothing is sent until execSql() runs.
        update.paramByName(QStringLiteral("FLAG")).setAsString(QStringLiteral("Y"));
        if (triedWhileAway) {
            const QString message = failureOf([&] { update.execSql(); });
            QVERIFY2(message.startsWith(QLatin1String("SQL Server Error: ")), qPrintable(message));
            // Tried again while the server is still away: it fails again, with the reason.
            const QString again = failureOf([&] { update.execSql(); });
            QVERIFY2(again.startsWith(QLatin1String("SQL Server Error: ")), qPrintable(again));
        }
        problem = TestDatabase::controlServer(QStringLiteral("resume"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // Dismissed only after the check above: if that fails, the test returns early and the
        // guard tries once more to bring the server back.
        resume.dismiss();
        // The connection still counts as open although its server went away in between.
        QVERIFY(connection.isConnected());

        // N is the value from before the stop; the Y is so far only set in the query, not written.
        if (!writeFirst) {
            select.open();
            QCOMPARE(select.value(0, 0).toString(), QStringLiteral("N"));
        }
        // The first contact after the restart in the rows that write first; elsewhere the query
        // above has already met it.
        update.execSql();
        select.open();
        QCOMPARE(select.value(0, 0).toString(), QStringLiteral("Y"));
        // MEMO was not set again after the stop. Had its value been lost along the way, this
        // update would have overwritten the stored text. The connection is left open here, which
        // works because a server, unlike the embedded engine, admits a second client.
        QCOMPARE(db.column(
                     QStringLiteral("select FLAG || cast(MEMO as varchar(20)) from KINDS where ID = 'A001'")),
                 QStringList{QStringLiteral("Y改寄公司")});
    }

    void positionalFormSkipsLiteralsAndComments()
    {
        // The names in the quoted ':X', in the quoted "A:B" and after the -- must stay as they
        // are. The line break ends the comment, so the parameters on the second line count again.
        const auto p = SqlQuery::toPositional(
            QStringLiteral("select ':X', \"A:B\" from T -- :C\nwhere A = :A and B=:B_2 and C = :A"));
        QCOMPARE(p.sql, QStringLiteral("select ':X', \"A:B\" from T -- :C\nwhere A = ? and B=? and C = ?"));
        // One name for each question mark, in order and with repeats: A is listed twice because it
        // is used twice. Digits and underscores belong to the name, so :B_2 gives B_2.
        QCOMPARE(p.names, QStringLiteral("A B_2 A").split(QLatin1Char(' ')));
    }
};

// These tests need no display either, only a core application.
QTEST_GUILESS_MAIN(TestDbx)
#include "tst_dbx.moc"
