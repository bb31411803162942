/*
 * Loads the driver library at run time, gets a driver from its factory function and runs
 * statements, failures and connection losses against a test database. One driver and one database,
 * made in initTestCase, serve all tests, while connections are opened within the tests. Results
 * come through a sink, which receives the columns, then the rows, and has to forget both when the
 * driver restarts a query. Rows written by one test stay for the next, so the ids used in TEXTS
 * have to differ from test to test.
 */
#include "SilentServer.h"
#include "TestDatabase.h"
#include "core/Big5Codec.h"
#include "dbx/DriverApi.h"

#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using dbx::driver::Column;
using dbx::driver::ColumnKind;
using dbx::driver::DriverError;
using dbx::driver::Param;

// Lets test data columns and QFETCH carry the enum. The macro has to stand outside any namespace,
// hence the full name.
Q_DECLARE_METATYPE(dbx::driver::ColumnKind)
Q_DECLARE_METATYPE(dbx::driver::DriverError::Source)

namespace {

const char kVendorLib[] = "libfbclient.so.2";

/// Keeps what a query hands over: the columns, and every cell as its text (nullopt for null).
class RecordingSink : public dbx::driver::RowSink
{
public:
    using Row = std::vector<std::optional<std::string>>;

    void columns(const std::vector<Column>& columns) override { m_columns = columns; }
    void row(const dbx::driver::RowView& view) override
    {
        // The width of a row comes from m_columns, so columns has to be called first; otherwise
        // the rows would be recorded without cells.
        Row row;
        for (int i = 0; i < int(m_columns.size()); ++i)
            row.push_back(view.isNull(i) ? std::nullopt : std::optional(view.toText(i)));
        m_rows.push_back(std::move(row));
    }
    // The driver starts the query over, so what the abandoned attempt delivered has to go; kept
    // rows would stand in front of those delivered again.
    void restart() override
    {
        ++m_restarts;
        m_columns.clear();
        m_rows.clear();
    }

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    // Not reset by restart. As select makes a new sink for each call, it is the number of restarts
    // of that one query.
    int m_restarts = 0;
};

/// Looks at one row through a test's own function, for the typed accessors.
template <typename F> class CallbackSink : public dbx::driver::RowSink
{
public:
    explicit CallbackSink(F f) : m_f(f) {}
    void columns(const std::vector<Column>& columns) override { m_columns = columns; }
    void row(const dbx::driver::RowView& view) override { m_f(m_columns, view); }
    // Does nothing, so the function would see rows again after a restart. The one query used with
    // this sink reads KINDS, whose single memo is far too short to cause one.
    void restart() override {}

    F m_f;
    std::vector<Column> m_columns;
};

// Text that encode cannot turn into Big5 comes back as an empty string, without an error. Keep to
// characters that Big5 has, or a test may end up sending and expecting an empty value.
std::string big5(const QString& text)
{
    const auto bytes = kovrin::Big5Codec::encode(text);
    return bytes ? bytes->toStdString() : std::string();
}

Param text(const std::string& bytes)
{
    return Param{Param::Kind::String, false, bytes};
}
Param blob(const std::string& bytes)
{
    return Param{Param::Kind::Blob, false, bytes};
}
// The kind is String whatever the column is; the tests bind this to blob columns as well.
Param null()
{
    return Param{Param::Kind::String, true, {}};
}

} // namespace

class TestFbDriver : public QObject
{
    Q_OBJECT

public:
    // This only names the file. Loading waits for initTestCase, where a failure can be reported
    // with the library's error text.
    TestFbDriver() : m_library(QStringLiteral(KOVRIN_PROGRAM_DIR "/libdbxint.so")) {}

private:
    QLibrary m_library; // never unloaded: the driver's code outlives it
    dbx::driver::GetDriverFunc m_getDriver = nullptr;
    // Connections are locals of the tests, so they are gone before the driver and the database are
    // destroyed.
    std::unique_ptr<dbx::driver::Driver> m_driver;
    std::unique_ptr<TestDatabase> m_db;

    // An empty charSet means NONE, where text bytes travel unchanged. Tests that need a role, a
    // timeout or another database fill in ConnectParams themselves.
    std::unique_ptr<dbx::driver::Connection> connect(const std::string& charSet = {}, bool trimChar = false,
                                                     bool commitRetain = false)
    {
        dbx::driver::ConnectParams params;
        params.database = m_db->connectString().toStdString();
        params.userName = m_db->userName().toStdString();
        params.password = m_db->password().toStdString();
        params.charSet = charSet;
        params.trimChar = trimChar;
        params.commitRetain = commitRetain;
        return m_driver->connect(params);
    }

    RecordingSink select(dbx::driver::Connection& connection, const std::string& sql,
                         const std::vector<Param>& params = {})
    {
        RecordingSink sink;
        connection.query(sql, params, sink);
        return sink;
    }

private slots:
    // QTest runs this first and skips the other tests when it fails, so they use m_driver and m_db
    // without checking them.
    void initTestCase()
    {
        QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
        m_getDriver =
            reinterpret_cast<dbx::driver::GetDriverFunc>(m_library.resolve("getSQLDriverINTERBASE"));
        QVERIFY(m_getDriver);
        m_driver.reset(m_getDriver(kVendorLib, KOVRIN_PROGRAM_DIR "/", dbx::driver::kApiVersion));

        // KINDS holds a single row, and the tests that read it rely on that. It has 15 columns,
        // which numbersReadAsNumbers counts, so a column added here changes the number there. The
        // NOT NULL keys of TEXTS and MEMOS make a reused id fail instead of adding a second row.
        m_db = std::make_unique<TestDatabase>(QStringLiteral(R"(
            CREATE TABLE KINDS (V VARCHAR(20), C CHAR(3), D DOUBLE PRECISION, I INTEGER, S SMALLINT, B BIGINT,
                N NUMERIC(15,2), N3 NUMERIC(9,3), M BLOB SUB_TYPE TEXT, BIN BLOB SUB_TYPE BINARY, DT DATE,
                TM TIME, TS TIMESTAMP, BO BOOLEAN, EMPTY_V VARCHAR(5));
            INSERT INTO KINDS VALUES ('客戶 A', 'xy', 2.5, -7, 12, 9000000000, 12.5, -0.005, '備註', 'raw',
                '2026-12-15', '13:05:00.25', '2026-12-15 13:05:00', TRUE, NULL);
            CREATE TABLE TEXTS (ID VARCHAR(40) NOT NULL PRIMARY KEY, V VARCHAR(40), M BLOB SUB_TYPE TEXT);
            CREATE TABLE PARAMS (A VARCHAR(5), B VARCHAR(5), C VARCHAR(5));
            INSERT INTO PARAMS VALUES ('x', 'y', 'z');
            CREATE TABLE MEMOS (ID INTEGER NOT NULL PRIMARY KEY, M BLOB SUB_TYPE TEXT, NOTE VARCHAR(10));
        )"));
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    }

    void columnsDescribeEveryKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ColumnKind>("kind");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QByteArray>("text");

        // Sizes are bytes: a BIG_5 character takes up to two.
        QTest::newRow("varchar") << QStringLiteral("V") << ColumnKind::Text << 40 << 0
                                 << QByteArray(big5(QStringLiteral("客戶 A")).c_str());
        // CHAR(3) can take 3 characters of two bytes, so its size is 6, and the blanks fill it up
        // by bytes: "xy" comes with four of them, not one.
        QTest::newRow("char") << QStringLiteral("C") << ColumnKind::FixedText << 6 << 0
                              << QByteArray("xy    ");
        QTest::newRow("double") << QStringLiteral("D") << ColumnKind::Float << 0 << 0 << QByteArray("2.5");
        QTest::newRow("integer") << QStringLiteral("I") << ColumnKind::Integer << 0 << 0 << QByteArray("-7");
        QTest::newRow("smallint") << QStringLiteral("S") << ColumnKind::Integer << 0 << 0 << QByteArray("12");
        // Too large for 32 bits, so a value cut to an int on its way would not match.
        QTest::newRow("bigint") << QStringLiteral("B") << ColumnKind::BigInt << 0 << 0
                                << QByteArray("9000000000");
        // The text has as many decimals as the column's scale: 12.5 was inserted and 12.50 comes
        // back.
        QTest::newRow("numeric(15,2)")
            << QStringLiteral("N") << ColumnKind::Fixed << 0 << 2 << QByteArray("12.50");
        QTest::newRow("numeric(9,3)")
            << QStringLiteral("N3") << ColumnKind::Fixed << 0 << 3 << QByteArray("-0.005");
        QTest::newRow("text blob") << QStringLiteral("M") << ColumnKind::Memo << 0 << 0
                                   << QByteArray(big5(QStringLiteral("備註")).c_str());
        QTest::newRow("binary blob") << QStringLiteral("BIN") << ColumnKind::Blob << 0 << 0
                                     << QByteArray("raw");
        QTest::newRow("date") << QStringLiteral("DT") << ColumnKind::Date << 0 << 0
                              << QByteArray("2026-12-15");
        // The fraction of a second is shown without trailing zeros, and the timestamp below, which
        // has no fraction, shows none at all.
        QTest::newRow("time") << QStringLiteral("TM") << ColumnKind::Time << 0 << 0
                              << QByteArray("13:05:00.25");
        QTest::newRow("timestamp") << QStringLiteral("TS") << ColumnKind::Timestamp << 0 << 0
                                   << QByteArray("2026-12-15 13:05:00");
        QTest::newRow("boolean") << QStringLiteral("BO") << ColumnKind::Boolean << 0 << 0
                                 << QByteArray("True");
        // The name reported is the alias. The value is -7 + 1 = -6, and the server gives the sum
        // of two integers the type BIGINT.
        QTest::newRow("alias") << QStringLiteral("NEXT_I") << ColumnKind::BigInt << 0 << 0
                               << QByteArray("-6");
    }
    void columnsDescribeEveryKind()
    {
        QFETCH(QString, name);
        QFETCH(ColumnKind, kind);
        QFETCH(int, size);
        QFETCH(int, scale);
        QFETCH(QByteArray, text);

        auto connection = connect();
        const RecordingSink sink = select(*connection, "SELECT K.*, I + 1 AS NEXT_I FROM KINDS K");
        QCOMPARE(sink.m_rows.size(), std::size_t(1));
        const auto column = std::find_if(sink.m_columns.begin(), sink.m_columns.end(),
                                         [&](const Column& c) { return c.name == name.toStdString(); });
        QVERIFY(column != sink.m_columns.end());
        QCOMPARE(column->kind, kind);
        QCOMPARE(column->size, size);
        QCOMPARE(column->scale, scale);
        // The position of the column found is also the index of its cell. EMPTY_V has no data row
        // because its null cell would leave nothing to dereference here.
        QCOMPARE(QByteArray::fromStdString(*sink.m_rows[0][column - sink.m_columns.begin()]), text);
    }

    void numbersReadAsNumbers()
    {
        auto connection = connect();
        // A failing check inside the lambda leaves only the lambda, not the test function; the
        // failure is recorded all the same.
        CallbackSink sink([](const std::vector<Column>& columns, const dbx::driver::RowView& row) {
            auto at = [&](const char* name) {
                // An unknown name gives the number of columns, one past the last valid index, so
                // the names used below have to exist in KINDS.
                return int(
                    std::find_if(columns.begin(), columns.end(), [&](auto& c) { return c.name == name; }) -
                    columns.begin());
            };
            QCOMPARE(row.toInt64(at("N")), std::int64_t(1250));
            QCOMPARE(row.toDouble(at("N")), 12.5);
            QCOMPARE(row.toDouble(at("N3")), -0.005);
            QCOMPARE(row.toInt64(at("B")), std::int64_t(9000000000));
            QCOMPARE(row.toDouble(at("D")), 2.5);
            QVERIFY(row.isNull(at("EMPTY_V")));
            QVERIFY(row.bytes(at("EMPTY_V")).empty());
            // Asking for the wrong type throws instead of converting. The source is Driver because
            // the server takes no part in it, and the exception is caught here so that it does not
            // pass through the query call.
            try {
                row.toInt64(at("V"));
                QFAIL("a text column read as an integer");
            } catch (const DriverError& error) {
                QCOMPARE(error.source(), DriverError::Source::Driver);
            }
        });
        connection->query("SELECT * FROM KINDS", {}, sink);
        QCOMPARE(sink.m_columns.size(), std::size_t(15));
    }

    void trimCharControlsFixedTextBlanks_data()
    {
        QTest::addColumn<bool>("trimChar");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("kept") << false << QByteArray("xy    ");
        QTest::newRow("trimmed") << true << QByteArray("xy");
    }
    void trimCharControlsFixedTextBlanks()
    {
        QFETCH(bool, trimChar);
        QFETCH(QByteArray, value);
        auto connection = connect({}, trimChar);
        // The cast turns an empty string into a CHAR(2) of blanks alone. Trimming has to leave an
        // empty string there and not a null, which could not be dereferenced below.
        const RecordingSink sink = select(*connection, "SELECT C, CAST('' AS CHAR(2)) FROM KINDS");
        QCOMPARE(QByteArray::fromStdString(*sink.m_rows.at(0).at(0)), value);
        // A value of blanks only.
        QCOMPARE(QByteArray::fromStdString(*sink.m_rows.at(0).at(1)),
                 trimChar ? QByteArray() : QByteArray("  "));
    }

    void parametersAreSentInOrder()
    {
        auto connection = connect();
        // The columns are named in another order than in the table, so values assigned by table
        // position would land wrongly: "3" belongs in C, "1" in A and "2" in B.
        connection->execute("INSERT INTO PARAMS (C, A, B) VALUES (?, ?, ?)",
                            {text("3"), text("1"), text("2")});
        const RecordingSink sink =
            select(*connection, "SELECT A, B, C FROM PARAMS WHERE A = ? AND B = ?", {text("1"), text("2")});
        QCOMPARE(sink.m_rows.size(), std::size_t(1));
        QCOMPARE(sink.m_rows[0], (RecordingSink::Row{"1", "2", "3"}));
    }

    void updateMatchingNoRowIsNoError()
    {
        auto connection = connect();
        connection->execute("UPDATE PARAMS SET B = ? WHERE A = ?", {text("q"), text("no such")});
        // Besides showing that the row was left alone, this checks that the connection still works
        // after an update that matched nothing.
        QCOMPARE(select(*connection, "SELECT B FROM PARAMS WHERE A = 'x'").m_rows.at(0).at(0), "y");
    }

    void chineseTextRoundTrips_data()
    {
        QTest::addColumn<QString>("charSet");
        QTest::addColumn<bool>("asBlob");
        const QString none;
        const QString utf8 = QStringLiteral("UTF8");
        QTest::newRow("string, NONE") << none << false;
        QTest::newRow("blob, NONE") << none << true;
        QTest::newRow("string, UTF8") << utf8 << false;
        QTest::newRow("blob, UTF8") << utf8 << true;
    }
    void chineseTextRoundTrips()
    {
        QFETCH(QString, charSet);
        QFETCH(bool, asBlob);
        // Ten Chinese characters and a blank: 21 bytes in Big5 and 31 in UTF-8. The two forms
        // differ in every Chinese character, so a conversion missed or done twice shows up in the
        // comparison.
        const QString chinese = QStringLiteral("台北市中山區 客戶備註");
        // With NONE the bytes travel unchanged, so they must be Big5 to suit the BIG_5 column;
        // with UTF8 the server transliterates.
        const std::string bytes = charSet.isEmpty() ? big5(chinese) : chinese.toStdString();
        // The name of the data row is the primary key, which keeps the four rows apart in the one
        // table.
        const std::string id = QTest::currentDataTag();
        {
            // The connection lives only in this block and is gone before the other client looks,
            // so that client's result depends on what was really committed.
            auto connection = connect(charSet.toStdString());
            // The same parameter goes to V and to M, so each kind is tried on both column types: a
            // string written to a blob, and a blob written to a VARCHAR.
            const Param value = asBlob ? blob(bytes) : text(bytes);
            connection->execute("INSERT INTO TEXTS (ID, V, M) VALUES (?, ?, ?)", {text(id), value, value});
            const RecordingSink sink = select(*connection, "SELECT V, M FROM TEXTS WHERE ID = ?", {text(id)});
            QCOMPARE(sink.m_rows.size(), std::size_t(1));
            // Reading gives back exactly the bytes that were sent, in the connection's character
            // set.
            QCOMPARE(sink.m_rows[0], (RecordingSink::Row{bytes, bytes}));
        }
        // What the database holds, seen through another client.
        const QString where = QStringLiteral(" FROM TEXTS WHERE ID = '%1'").arg(QString::fromStdString(id));
        QCOMPARE(m_db->column(QStringLiteral("SELECT V") + where), QStringList{chinese});
        QCOMPARE(m_db->column(QStringLiteral("SELECT CAST(M AS VARCHAR(100))") + where),
                 QStringList{chinese});
    }

    void emptyStringIsStoredAsEmptyNotNull()
    {
        {
            auto connection = connect();
            connection->execute("INSERT INTO TEXTS (ID, V, M) VALUES (?, ?, ?)",
                                {text("empty"), text(""), blob("")});
            connection->execute("INSERT INTO TEXTS (ID, V, M) VALUES (?, ?, ?)",
                                {text("null"), null(), null()});
        }
        // Builds one text for each row: "[] 0" for an empty V and a blob of length 0, "null null"
        // when both are null. The IIF is needed because joining a null to a string gives null,
        // which would hide which of the two columns was null.
        const QString show = QStringLiteral(
            "SELECT IIF(V IS NULL, 'null', '[' || V || ']') || ' '"
            " || IIF(M IS NULL, 'null', CAST(OCTET_LENGTH(M) AS VARCHAR(10))) FROM TEXTS WHERE ID = '%1'");
        QCOMPARE(m_db->column(show.arg(QStringLiteral("empty"))), QStringList{QStringLiteral("[] 0")});
        QCOMPARE(m_db->column(show.arg(QStringLiteral("null"))), QStringList{QStringLiteral("null null")});
    }

    void commitsEveryStatement_data()
    {
        QTest::addColumn<bool>("commitRetain");
        QTest::newRow("own transactions") << false;
        QTest::newRow("commit retaining") << true;
    }
    void commitsEveryStatement()
    {
        QFETCH(bool, commitRetain);
        // The rows stay in the table, so each mode needs an id of its own.
        const std::string id = commitRetain ? "retain" : "own";
        auto writer = connect({}, false, commitRetain);
        writer->execute("INSERT INTO TEXTS (ID) VALUES (?)", {text(id)});
        // A failed statement leaves the connection usable and the committed work in place.
        QVERIFY_THROWS_EXCEPTION(DriverError,
                                 writer->execute("INSERT INTO TEXTS (ID) VALUES (?)", {text(id)}));
        // Runs on the connection whose last statement failed, and finds its row only if the first
        // insert survived that failure.
        writer->execute("UPDATE TEXTS SET V = ? WHERE ID = ?", {text("seen"), text(id)});
        // Opened while the writer is still connected, so the row is visible only if each statement
        // was committed by itself and not when the connection closed.
        auto reader = connect();
        const RecordingSink sink = select(*reader, "SELECT V FROM TEXTS WHERE ID = ?", {text(id)});
        QCOMPARE(sink.m_rows, (std::vector<RecordingSink::Row>{{"seen"}}));
    }

    void failingStatementsReportTheirSource_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<int>("paramCount");
        QTest::addColumn<DriverError::Source>("source");
        QTest::addColumn<QString>("contains");
        QTest::newRow("missing table")
            << QByteArray("SELECT * FROM NO_SUCH_TABLE") << 0 << DriverError::Source::Server
            << QStringLiteral("Table unknown\n-NO_SUCH_TABLE");
        // The statement has one marker and gets two values. The driver itself reports the
        // mismatch, so the source is Driver and not Server.
        QTest::newRow("parameter count")
            << QByteArray("SELECT * FROM PARAMS WHERE A = ?") << 2 << DriverError::Source::Driver
            << QStringLiteral("the statement takes 1, 2 given");
        // Not a memo overflow: the query is not tried again.
        QTest::newRow("error while fetching")
            << QByteArray("SELECT M, 1 / (I - I) FROM KINDS") << 0 << DriverError::Source::Server
            << QStringLiteral("Integer divide by zero");
    }
    void failingStatementsReportTheirSource()
    {
        QFETCH(QByteArray, sql);
        QFETCH(int, paramCount);
        QFETCH(DriverError::Source, source);
        QFETCH(QString, contains);
        auto connection = connect();
        // Declared outside the try block so that its restart count can be checked after the
        // exception.
        RecordingSink sink;
        try {
            // Makes paramCount equal parameters; 0 gives an empty list.
            connection->query(sql.toStdString(), std::vector<Param>(paramCount, text("x")), sink);
            QFAIL("the statement did not fail");
        } catch (const DriverError& error) {
            QCOMPARE(error.source(), source);
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(contains), qPrintable(message));
            // The message may have line breaks inside, as "missing table" expects, but must not
            // end with one.
            QVERIFY(!message.endsWith(QLatin1Char('\n')));
        }
        // A restart is meant for memos that do not fit. None of these errors may cause one, not
        // even the division by zero in a query that also selects a memo.
        QCOMPARE(sink.m_restarts, 0);
    }

    void loadFailuresNameTheLibrary_data()
    {
        QTest::addColumn<QString>("vendorLib");
        QTest::addColumn<bool>("planted");
        QTest::addColumn<int>("apiVersion");
        QTest::addColumn<DriverError::Source>("source");
        QTest::addColumn<QString>("message");
        const int api = dbx::driver::kApiVersion;
        const QString fbclient = QString::fromLatin1(kVendorLib);
        QTest::newRow("missing") << QStringLiteral("libnosuchclient.so.9") << false << api
                                 << DriverError::Source::Load << QStringLiteral("libnosuchclient.so.9");
        // This library can be loaded but lacks the client functions, so the failure comes from
        // looking them up and not from opening the file.
        QTest::newRow("no entry point") << QStringLiteral("libc.so.6") << false << api
                                        << DriverError::Source::Load << QStringLiteral("libc.so.6");
        // A file of that name in the program folder is taken before the system's library.
        QTest::newRow("program folder first")
            << fbclient << true << api << DriverError::Source::Load << fbclient;
        // One above the supported version, with a client library that can be loaded, so the
        // version is the only thing wrong.
        QTest::newRow("interface version")
            << fbclient << false << api + 1 << DriverError::Source::Driver
            << QStringLiteral("Driver interface version %1 is not supported (expected %2)")
                   .arg(api + 1)
                   .arg(api);
    }
    void loadFailuresNameTheLibrary()
    {
        QFETCH(QString, vendorLib);
        QFETCH(bool, planted);
        QFETCH(int, apiVersion);
        QFETCH(DriverError::Source, source);
        QFETCH(QString, message);
        QTemporaryDir programDir;
        // The file has the right name but cannot be loaded. If it were passed over for the
        // system's library, the driver would be made and the test would fail.
        if (planted) {
            QFile broken(programDir.filePath(vendorLib));
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("not a library");
        }
        try {
            // Deletes the driver in case one is made after all, so that a failing test does not
            // leak it. The folder is passed with a closing slash, as in initTestCase.
            delete m_getDriver(vendorLib.toUtf8().constData(),
                               (programDir.path() + u'/').toUtf8().constData(), apiVersion);
            QFAIL("the driver was made");
        } catch (const DriverError& error) {
            QCOMPARE(error.source(), source);
            // Compares the whole text. For load failures it is just the library's name as given,
            // without a folder, even when the file was found in the program folder.
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    void connectFailureHidesThePassword()
    {
        dbx::driver::ConnectParams params;
        // Only the path inside the connect string is exchanged, so a host in front of it stays and
        // the failure comes from the same kind of connection the other tests use.
        params.database = m_db->connectString()
                              .replace(m_db->filePath(), m_db->dirPath() + QStringLiteral("/missing.fdb"))
                              .toStdString();
        params.userName = "SYSDBA";
        params.password = "Secret-Pw-42";
        try {
            m_driver->connect(params);
            QFAIL("connected to a missing database");
        } catch (const DriverError& error) {
            QCOMPARE(error.source(), DriverError::Source::Server);
            const QString message = QString::fromUtf8(error.what());
            // Looks for the beginning of the password only, so a message that shows a part of it
            // fails as well.
            QVERIFY2(!message.isEmpty() && !message.contains(QStringLiteral("Secret")), qPrintable(message));
        }
    }

    void aServerThatStaysSilentIsGivenUpOn()
    {
        // Accepts connections at most and never answers, so without a time limit of the driver's
        // own the attempt could wait far longer than the test allows.
        SilentServer silent;
        QVERIFY(silent.isListening());

        dbx::driver::ConnectParams params;
        params.database = "127.0.0.1/" + std::to_string(silent.port()) + ":/srv/silent.fdb";
        params.userName = "SYSDBA";
        params.password = "Secret-Pw-42";
        // Given in seconds, as the message expected below shows.
        params.connectTimeout = 2;
        QElapsedTimer waited;
        waited.start();
        try {
            m_driver->connect(params);
            QFAIL("connected to a silent socket");
        } catch (const DriverError& error) {
            const QString message = QString::fromUtf8(error.what());
            QCOMPARE(message, QStringLiteral("The database server did not answer within 2 s (%1)")
                                  .arg(QString::fromStdString(params.database)));
            // No answer came from a server, so the driver reports the failure as its own.
            QCOMPARE(error.source(), DriverError::Source::Driver);
        }
        // The limit is well above the 2 seconds asked for, which leaves room for a slow machine
        // and still catches a timeout that is ignored.
        QVERIFY2(waited.elapsed() < 10000, qPrintable(QString::number(waited.elapsed())));
    }

    void aLostConnectionSaysTheStatementWasNotSent_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("execute") << true;
        QTest::newRow("query") << false;
    }
    void aLostConnectionSaysTheStatementWasNotSent()
    {
        QFETCH(bool, write);
        if (const QString missing = TestDatabase::serverControlMissing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        auto connection = connect();
        // Shows that the connection worked before the crash, so the failure below is due to the
        // lost server.
        select(*connection, "SELECT 1 FROM RDB$DATABASE");
        // A failing check leaves the function at once. The guard then brings the server back for
        // the tests that follow.
        auto resume = qScopeGuard([] { TestDatabase::controlServer(QStringLiteral("resume")); });
        // controlServer returns an empty string on success and otherwise a text that says what
        // went wrong.
        QString problem = TestDatabase::controlServer(QStringLiteral("crash"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The server is up again before the statement runs, yet the old connection stays lost: the
        // driver has to report that and not quietly connect anew.
        problem = TestDatabase::controlServer(QStringLiteral("resume"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        resume.dismiss();
        try {
            // Sets B to the value it already has, so the row that other tests read is the same
            // whether or not the update is carried out.
            if (write)
                connection->execute("UPDATE PARAMS SET B = ? WHERE A = ?", {text("y"), text("x")});
            else
                select(*connection, "SELECT A FROM PARAMS");
            QFAIL("a statement ran on a connection to a server that died");
        } catch (const DriverError& error) {
            QCOMPARE(error.source(), DriverError::Source::Server);
            // Tells the caller that the connection broke before the statement went out, so it
            // cannot have taken effect. Reads and writes have to report this alike.
            QCOMPARE(error.link(), DriverError::Link::LostBefore);
        }
        // A new connection works; an ordinary failure leaves the connection as it was.
        auto again = connect();
        try {
            again->execute("INSERT INTO NO_SUCH_TABLE VALUES (1)", {});
            QFAIL("an insert into a missing table ran");
        } catch (const DriverError& error) {
            // The server refused the statement but the connection survived, so the caller has no
            // reason to connect again; the query below uses the same one.
            QCOMPARE(error.link(), DriverError::Link::Kept);
        }
        QCOMPARE(select(*again, "SELECT A FROM PARAMS WHERE A = 'x'").m_rows.size(), std::size_t(1));
    }

    void theEmbeddedEngineFindsALockFolderOfTheUsersOwn_data()
    {
        QTest::addColumn<QString>("user");       // who runs the program
        QTest::addColumn<bool>("nameTaken");     // another account holds the user's usual folder
        QTest::addColumn<QString>("lockFolder"); // where the locks go, %1 the user's TMPDIR
        QTest::newRow("default folder of another account") << "65534" << false << "%1/firebird-65534";
        // Ends in a dash because the folder gets a further suffix, which the test leaves open by
        // comparing only the beginning of the output.
        QTest::newRow("and the usual name taken") << "65534" << true << "%1/firebird-65534-";
        QTest::newRow("default folder usable") << "0" << false << "(default)";
    }
    void theEmbeddedEngineFindsALockFolderOfTheUsersOwn()
    {
        QFETCH(QString, user);
        QFETCH(bool, nameTaken);
        QFETCH(QString, lockFolder);
        if (m_db->viaServer())
            QSKIP("the lock folder is the embedded engine's");
        // Tries the needed right by running a command that does nothing in a new mount namespace.
        // A missing unshare gives a non-zero result too, and so also leads to the skip.
        if (::geteuid() != 0 || QProcess::execute(QStringLiteral("unshare"),
                                                  {QStringLiteral("--mount"), QStringLiteral("true")}) != 0)
            QSKIP("running a process as another user in a mount namespace of its own needs root and "
                  "a system that allows mount namespaces");
        // A database of its own, since its file and folder are opened to everyone below, which the
        // shared one should not be. Creating it also makes the engine create /tmp/firebird, the
        // mount point needed further down.
        TestDatabase db(QStringLiteral("CREATE TABLE T (A INTEGER); INSERT INTO T VALUES (7);"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QVERIFY(QDir(QStringLiteral("/tmp/firebird")).exists()); // made by the engine just now
        // The database may be used by anyone; its folder too.
        QCOMPARE(::chmod(QFile::encodeName(db.dirPath()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(db.filePath()).constData(), 0666), 0);
        QTemporaryDir userTmp;
        // World-writable with the sticky bit, like /tmp itself, so the other user can create a
        // lock folder in it but cannot remove one that belongs to root.
        QCOMPARE(::chmod(QFile::encodeName(userTmp.path()).constData(), 01777), 0);
        // Made by root under the name the user would take, so the folder exists but is not the
        // user's own.
        if (nameTaken)
            QVERIFY(QDir(userTmp.path()).mkdir(QStringLiteral("firebird-%1").arg(user)));

        // The program runs as that user where /tmp/firebird belongs to root with mode 0770; the
        // folder is replaced in a mount namespace of the process's own, never for the others.
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        // The order matters: the mount needs root, so it comes before setpriv gives up the
        // identity. The second "sh" only fills $0, and the arguments after it become "$@", the
        // command to run. env removes FIREBIRD_LOCK and XDG_RUNTIME_DIR, so that inherited values
        // cannot decide the folder, and points TMPDIR at the prepared one. For user 0 setpriv
        // changes nothing of note, and root can use the mounted folder, hence "(default)".
        probe.start(QStringLiteral("unshare"),
                    {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                     QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount -t tmpfs -o mode=0770,uid=0,gid=0 tmpfs /tmp/firebird && "
                                    "exec setpriv --reuid=%1 --regid=%1 --clear-groups -- \"$@\"")
                         .arg(user),
                     QStringLiteral("sh"), QStringLiteral("env"), QStringLiteral("-u"),
                     QStringLiteral("FIREBIRD_LOCK"), QStringLiteral("-u"), QStringLiteral("XDG_RUNTIME_DIR"),
                     QStringLiteral("TMPDIR=") + userTmp.path(), QStringLiteral("HOME=/nonexistent"),
                     QStringLiteral(KOVRIN_LOCK_PROBE), db.filePath()});
        QVERIFY(probe.waitForFinished(60000));
        const QString output = QString::fromUtf8(probe.readAll()).trimmed();
        QVERIFY2(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0, qPrintable(output));
        // "(default)" has no place marker, and QString::arg prints a warning for such a string, so
        // it is used as it stands.
        const QString expected =
            lockFolder.contains(QLatin1String("%1")) ? lockFolder.arg(userTmp.path()) : lockFolder;
        // The 7 comes from the table, so the probe must have read data and not just connected.
        QVERIFY2(output.startsWith(QStringLiteral("value=7 lock=") + expected), qPrintable(output));
    }

    void unknownRoleConnects()
    {
        dbx::driver::ConnectParams params;
        params.database = m_db->connectString().toStdString();
        params.userName = m_db->userName().toStdString();
        params.password = m_db->password().toStdString();
        // The set-up creates no role of this name. The connection is still made, and the server
        // reports NONE as the current role.
        params.roleName = "RoleName";
        auto connection = m_driver->connect(params);
        const RecordingSink sink = select(*connection, "SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE");
        QCOMPARE(sink.m_rows, (std::vector<RecordingSink::Row>{{"NONE"}}));
    }

    void memosOfEveryLengthComeBackWhole_data()
    {
        QTest::addColumn<QString>("charSet");
        QTest::addColumn<int>("ascii");
        QTest::addColumn<int>("chinese");
        QTest::addColumn<int>("restarts");
        // Memos go inline up to 8191 bytes, then up to 32765, beyond that through their blobs.
        const QString none;
        // The last column is the number of restarts: 0 when the memo fits the first limit, 1 when
        // it needs the second, 2 when it has to be read through its blob. The rows stand on both
        // sides of each limit, so 8191 gives 0 and 8192 gives 1.
        QTest::newRow("8191") << none << 8191 << 0 << 0;
        QTest::newRow("8192") << none << 8192 << 0 << 1;
        QTest::newRow("32765") << none << 32765 << 0 << 1;
        QTest::newRow("32766") << none << 32766 << 0 << 2;
        QTest::newRow("40000") << none << 40000 << 0 << 2;
        // From 64 KiB on the server refuses the inline form with another error than below it.
        QTest::newRow("65535") << none << 65535 << 0 << 2;
        QTest::newRow("65536") << none << 65536 << 0 << 2;
        QTest::newRow("1 MiB") << none << 1024 * 1024 << 0 << 2;
        // 8190 letters and five characters of two bytes make 8200 bytes. The first limit of 8191
        // falls between the two bytes of the first Chinese character, and no half character may
        // remain in the result.
        QTest::newRow("cut inside a Big5 character") << none << 8190 << 5 << 1;
        // With UTF8 the server sends three bytes for each two of Big5.
        const QString utf8 = QStringLiteral("UTF8");
        // 3000 characters are 6000 bytes in Big5, below the first limit, but 9000 in UTF-8. The
        // one restart shows that the length as sent is what counts.
        QTest::newRow("UTF8 9000 bytes") << utf8 << 0 << 3000 << 1;
        QTest::newRow("UTF8 36000 bytes") << utf8 << 0 << 12000 << 2;
        QTest::newRow("UTF8 1.5 MiB") << utf8 << 0 << 512 * 1024 << 2;
    }
    void memosOfEveryLengthComeBackWhole()
    {
        QFETCH(QString, charSet);
        QFETCH(int, ascii);
        QFETCH(int, chinese);
        QFETCH(int, restarts);

        QString longMemo;
        // Runs through the alphabet again and again, so a piece that is lost or doubled shifts the
        // letters after it, unless its length is a multiple of 26.
        for (int i = 0; i < ascii; ++i)
            longMemo += QChar(u'a' + i % 26);
        longMemo += QString(chinese, u'客');
        auto encode = [&](const QString& text) {
            return charSet.isEmpty() ? big5(text) : text.toStdString();
        };
        // The long memo among short, empty and null ones.
        const std::vector<std::optional<QString>> memos = {
            QStringLiteral("短"), QString(),    std::nullopt,       longMemo,
            QStringLiteral("後"), std::nullopt, QStringLiteral("z")};
        auto connection = connect(charSet.toStdString());
        // The rows of the previous data row are still there, and their ids 1 to 7 would break the
        // primary key.
        connection->execute("DELETE FROM MEMOS", {});
        std::vector<RecordingSink::Row> expected;
        // An empty memo is sent as a blob without bytes and a missing one as null, and the two
        // have to come back as different things. NOTE repeats the id behind the memo, so a cell
        // that slips out of place after a long memo is noticed.
        for (std::size_t i = 0; i < memos.size(); ++i) {
            const std::string id = std::to_string(i + 1);
            const std::optional<std::string> memo =
                memos[i] ? std::optional(encode(*memos[i])) : std::nullopt;
            connection->execute("INSERT INTO MEMOS (ID, M, NOTE) VALUES (?, ?, ?)",
                                {text(id), memo ? blob(*memo) : null(), text(id)});
            expected.push_back({id, memo, id});
        }

        // Ordered by id, because the rows are compared by position with those expected.
        const RecordingSink sink = select(*connection, "SELECT ID, M, NOTE FROM MEMOS ORDER BY ID");
        QCOMPARE(sink.m_restarts, restarts);
        QCOMPARE(sink.m_columns.size(), std::size_t(3));
        QCOMPARE(sink.m_columns[1].kind, ColumnKind::Memo);
        // Rows delivered before the long memo was reached would be counted twice here if a restart
        // did not clear them.
        QCOMPARE(sink.m_rows.size(), expected.size());
        // Names the row instead of printing its cells, which can be more than a megabyte long.
        for (std::size_t i = 0; i < expected.size(); ++i)
            QVERIFY2(sink.m_rows[i] == expected[i], qPrintable(QStringLiteral("row %1").arg(i + 1)));
    }
};

QTEST_GUILESS_MAIN(TestFbDriver)
#include "tst_fbdriver.moc"
