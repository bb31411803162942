/*
 * Saves ClientDataSets with DataSetSaver and reads the result back as an SQLite file, whose fields
 * table describes the columns and whose rows table holds the values. Kinds supplies the data set,
 * filled through a provider either from a MemoryTable or from a real database. The first test
 * compares the two sources, so that the others can rely on the quicker one. The remaining tests
 * pin down what a save does with pending edits, failing posts, closed data sets and blocked paths.
 * The order matters there: the file is created before a pending edit is posted.
 */
#include "FailureOf.h"
#include "MemoryRows.h"
#include "ProgramFolder.h"
#include "SqliteFile.h"
#include "TestDatabase.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "dataset/MemoryTable.h"
#include "dbx/SqlConnection.h"
#include "dbx/SqlQuery.h"
#include "exchange/ExchangeError.h"
#include "exchange/ExchangeFormat.h"
#include "print/DataSetSaver.h"
#include "print/PrintHandOff.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using State = ds::ClientDataSet::State;

namespace {

// A table with a column of every kind the database layer reads, one full row and one of nulls.
const QString kKinds = uR"(
CREATE TABLE KINDS (ID INTEGER NOT NULL, NAME VARCHAR(20), CODE CHAR(4), NOTE BLOB SUB_TYPE TEXT,
  BIN BLOB SUB_TYPE 0, AMOUNT NUMERIC(18,4), PRICE DOUBLE PRECISION, BIG BIGINT, DAY_ON DATE,
  AT_TIME TIME, STAMP TIMESTAMP, FLAG BOOLEAN);
INSERT INTO KINDS VALUES (1, '台灣精密', 'AB', '備註一行', x'00FF10', 12345678901234.5678, 0.1,
  9007199254740993, '2026-12-15', '13:05:00.1234', '2026-12-15 13:05:07.5', TRUE);
INSERT INTO KINDS (ID) VALUES (2);
)"_s;

/// Where the rows come from: memory for what saving does with them, the database to check
/// that memory holds what the database gives.
enum class Rows { InMemory, InDatabase };

/// KINDS in a database, with a connection and the provider's query.
struct KindsDatabase
{
    // The members depend on each other in this order: folder is built from db, and query keeps the
    // address of connection. Destruction runs backwards, so the query goes before its connection.
    TestDatabase db{kKinds};
    ProgramFolder folder{db};
    dbx::SqlConnection connection;
    dbx::SqlQuery query{u"SQL_Kinds"_s, &connection};

    // Opens nothing itself. Kinds opens the connection once it has checked that the database was
    // made.
    KindsDatabase()
    {
        folder.configure(connection);
        query.setSql(u"select * from KINDS order by ID"_s);
    }
};

/// The rows of KINDS as kKinds inserts them, as the database gives them, in ID order.
std::unique_ptr<ds::MemoryTable> kindsInMemory()
{
    // The columns come from the same script that creates the table, so a column added to kKinds
    // also needs a value in both rows here.
    auto table = std::make_unique<ds::MemoryTable>(MemoryRows::columnsOf(kKinds));
    // Each character of the BIN text is one byte, so the three characters here match x'00FF10'.
    // The _s literal keeps its length, so the leading zero character does not end it.
    table->addRow({u"1"_s, u"台灣精密"_s, u"AB"_s, u"備註一行"_s, u"\u0000\u00FF\u0010"_s,
                   u"12345678901234.5678"_s, u"0.1"_s, u"9007199254740993"_s, u"2026-12-15"_s,
                   u"13:05:00.1234"_s, u"2026-12-15 13:05:07.5"_s, u"True"_s});
    // The eleven empty values are the columns that the second INSERT, which names only ID, leaves
    // null.
    table->addRow({u"2"_s, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}});
    return table;
}

/// A data set filled from KINDS (a BIG_5 database: a column of n characters holds 2n bytes), declaring only
/// ID (required) and NAME; the other columns travel with the rows.
struct Kinds
{
    // Declared before owner, so destroyed after it: owner deletes the provider and the data set
    // while the query or table they read from still exists. Only one of these two pointers is set,
    // depending on the Rows argument.
    std::unique_ptr<KindsDatabase> database;
    std::unique_ptr<ds::MemoryTable> table;
    QTemporaryDir dir;
    QObject owner;
    ds::DataSetProvider* provider = new ds::DataSetProvider(u"DSP_Kinds"_s, &owner);
    ds::ClientDataSet* kinds = new ds::ClientDataSet(u"CDS_Kinds"_s, &owner);
    // Only a path: nothing is created here, so a test can check that a save wrote no file. It
    // needs dir, which is declared above it.
    QString file = dir.filePath(u"temp.cds"_s);

    explicit Kinds(Rows rows = Rows::InMemory)
    {
        // Must equal the name given to the provider above.
        kinds->setProviderName(u"DSP_Kinds"_s);
        kinds->addField({u"ID"_s, ds::FieldKind::Integer, 0, true, {}, 0});
        kinds->addField({u"NAME"_s, ds::FieldKind::Text, 20, false, {}, 0});
        if (rows == Rows::InMemory) {
            table = kindsInMemory();
            provider->setRowSource(table.get());
            kinds->open();
            return;
        }
        database = std::make_unique<KindsDatabase>();
        provider->setDataSet(&database->query);
        // Leaves the data set closed when there is no database, so that the test can report
        // db.error() instead of failing on a connection attempt.
        if (!database->db.isValid())
            return;
        database->connection.open();
        kinds->open();
    }
};

/// The message of the data file writer's error that action throws, or "<no failure>".
QString writerFailureOf(const std::function<void()>& action)
{
    // Catches only exchange::Error. Another exception type passes through and fails the test, so
    // the caller also learns that the saver threw its own type.
    try {
        action();
    } catch (const exchange::Error& e) {
        return e.message();
    }
    return u"<no failure>"_s;
}

} // namespace

class TestDataSetSave : public QObject
{
    Q_OBJECT

private slots:
    // The rows in memory, which the tests below save, are those the database gives.
    void theKindsInMemoryAreThoseOfTheDatabase()
    {
        Kinds inDatabase(Rows::InDatabase);
        QVERIFY2(inDatabase.database->db.isValid(), qPrintable(inDatabase.database->db.error()));
        Kinds inMemory;
        // Without this count, two empty data sets would also compare as equal.
        QCOMPARE(inMemory.kinds->rowCount(), 2);
        QCOMPARE(MemoryRows::dump(*inMemory.kinds), MemoryRows::dump(*inDatabase.kinds));
    }

    void marksTheFileAsOursAndDescribesEveryColumn()
    {
        Kinds k;
        DataSetSaver::save(*k.kinds, k.file);
        SqliteFile file(k.file);
        QVERIFY2(file.isOpen(), qPrintable(file.error()));
        QCOMPARE(file.value(u"PRAGMA application_id"_s).toInt(), exchange::ApplicationId);
        QCOMPARE(file.value(u"PRAGMA user_version"_s).toInt(), exchange::FormatVersion);
        // NAME keeps its declared size of 20, while CODE, which is not declared, has the size the
        // rows bring: CHAR(4) in a BIG_5 database gives 4 * 2 = 8. FLAG, a BOOLEAN, is described
        // as an integer.
        QCOMPARE(
            file.rows(u"select position, name, kind, size, scale, required from fields order by position"_s),
            (QStringList{u"0|ID|integer|0|0|1"_s, u"1|NAME|text|20|0|0"_s, u"2|CODE|text|8|0|0"_s,
                         u"3|NOTE|memo|0|0|0"_s, u"4|BIN|blob|0|0|0"_s, u"5|AMOUNT|decimal|0|4|0"_s,
                         u"6|PRICE|float|0|0|0"_s, u"7|BIG|integer|0|0|0"_s, u"8|DAY_ON|date|0|0|0"_s,
                         u"9|AT_TIME|time|0|0|0"_s, u"10|STAMP|timestamp|0|0|0"_s,
                         u"11|FLAG|integer|0|0|0"_s}));
    }

    void writesEveryValueInItsFormAndNullsAsNull()
    {
        Kinds k;
        DataSetSaver::save(*k.kinds, k.file);
        SqliteFile file(k.file);
        // The values are picked to show loss. AMOUNT has 18 digits, more than a double keeps, so
        // it is stored as text; BIG is 2^53 + 1, the first whole number a double cannot hold.
        // PRICE = 0.1 gives 1 only for the identical double. CODE is padded to its 8 bytes, and
        // the time 13:05:00.1234 is cut to milliseconds, .123. For a null, quote() returns the
        // word NULL, while a plain column shows as <null>.
        QCOMPARE(
            file.rows(
                u"select typeof(ID), ID, NAME, CODE, NOTE, quote(BIN), typeof(AMOUNT), AMOUNT, "
                "typeof(PRICE), PRICE = 0.1, BIG, DAY_ON, AT_TIME, STAMP, FLAG from rows order by rowid"_s),
            (QStringList{u"integer|1|台灣精密|AB      |備註一行|X'00FF10'|text|12345678901234.5678|real|1|"
                         "9007199254740993|2026-12-15|13:05:00.123|2026-12-15 13:05:07.500|1"_s,
                         u"integer|2|<null>|<null>|<null>|NULL|null|<null>|null|<null>|<null>|<null>|"
                         "<null>|<null>|<null>"_s}));
    }

    void writesTheCurrentValuesAndPostsAPendingEditFirst()
    {
        Kinds k;
        int posts = 0;
        k.kinds->setBeforePost([&] { ++posts; });
        k.kinds->edit();
        k.kinds->fieldByName(u"NAME"_s).setAsString(u"新名稱"_s);
        k.kinds->post();
        k.kinds->next();
        // This second edit is left open on purpose. The handler has run once for the explicit post
        // above, so a total of 2 shows that the save posted this one itself.
        k.kinds->edit();
        k.kinds->fieldByName(u"NAME"_s).setAsString(u"還在編輯"_s);
        DataSetSaver::save(*k.kinds, k.file);
        QCOMPARE(posts, 2);
        QCOMPARE(k.kinds->state(), State::Browse);
        SqliteFile file(k.file);
        QCOMPARE(file.rows(u"select NAME from rows order by rowid"_s),
                 (QStringList{u"新名稱"_s, u"還在編輯"_s}));
    }

    void anUnchangedEditIsCancelledAndANewUnchangedRowDropped()
    {
        Kinds k;
        int posts = 0;
        k.kinds->setBeforePost([&] { ++posts; });
        // The new row gets no value, so the save discards it without a post: the handler does not
        // run and the file holds just the two original rows.
        k.kinds->append();
        DataSetSaver::save(*k.kinds, k.file);
        QCOMPARE(posts, 0);
        QCOMPARE(SqliteFile(k.file).value(u"select count(*) from rows"_s), u"2"_s);
    }

    void aFailingPostLeavesTheFileEmptyAndTheRowInEdit()
    {
        Kinds k;
        QFile old(k.file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Old content makes the size check below meaningful: a size of 0 then means the save
        // emptied the file before the post failed.
        old.write("an earlier print's file");
        old.close();
        k.kinds->setBeforePost([] { throw kovrin::Exception(u"refused by the database"_s); });
        k.kinds->edit();
        k.kinds->fieldByName(u"NAME"_s).setAsString(u"x"_s);
        QCOMPARE(failureOf([&] { DataSetSaver::save(*k.kinds, k.file); }), u"refused by the database"_s);
        QVERIFY(QFileInfo::exists(k.file));
        QCOMPARE(QFileInfo(k.file).size(), 0);
        // The refused change is still pending, so the user can correct or cancel it.
        QCOMPARE(k.kinds->state(), State::Edit);
    }

    void aClosedDataSetWritesNoFile()
    {
        Kinds k;
        // Saving a closed data set is no error: the call returns normally and leaves the path
        // untouched.
        k.kinds->close();
        DataSetSaver::save(*k.kinds, k.file);
        QVERIFY(!QFileInfo::exists(k.file));
    }

    void aFileThatCannotBeCreatedIsReportedWithTheSystemsReasonBeforeThePost()
    {
        Kinds k;
        // A folder under the file's name blocks creation even for root, which missing write
        // permission would not.
        QVERIFY(QDir(k.dir.path()).mkdir(u"temp.cds"_s));
        int posts = 0;
        k.kinds->setBeforePost([&] { ++posts; });
        k.kinds->edit();
        k.kinds->fieldByName(u"NAME"_s).setAsString(u"x"_s);
        QCOMPARE(writerFailureOf([&] { DataSetSaver::save(*k.kinds, k.file); }),
                 u"Cannot create file \"%1\". Is a directory"_s.arg(k.file));
        // No post was tried, so a print that cannot write its file changes nothing in the
        // database.
        QCOMPARE(posts, 0);
        QCOMPARE(k.kinds->state(), State::Edit);
    }

    void theHandOffGivesAnUnwritableDataFileAsTheProgramsFileError()
    {
        Kinds k;
        ds::ClientDataSet record(u"CDS"_s);
        // The hand-off appends file names directly to this text, so it must end with a separator.
        const QString folder = k.dir.path() + QDir::separator();
        QVERIFY(QDir(k.dir.path()).mkdir(u"temp.cds"_s));
        try {
            // The same obstacle gives exchange::Error from the saver alone; the hand-off turns it
            // into kovrin::EFileError with the message unchanged.
            PrintHandOff::print(folder, 1, *k.kinds, record);
            QFAIL("the hand-off went on");
        } catch (const kovrin::EFileError& e) {
            QCOMPARE(e.message(), u"Cannot create file \"%1temp.cds\". Is a directory"_s.arg(folder));
            QCOMPARE(e.className(), "EFileError");
        }
    }

    void aRecordMadeFromItsFieldsIsSavedWithThem()
    {
        ds::ClientDataSet record(u"CDS"_s);
        record.addField({u"Field0"_s, ds::FieldKind::Text, 50, false, {}, 0});
        record.addField({u"Field1"_s, ds::FieldKind::Memo, 0, false, {}, 0});
        record.createDataSet();
        // The data set is still empty, so edit() has no row to change and starts a new one, which
        // becomes the single row in the file.
        record.edit();
        record.field(0).setAsString(u"總店"_s);
        record.post();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"temp2.cds"_s);
        DataSetSaver::save(record, path);
        SqliteFile file(path);
        QCOMPARE(file.rows(u"select name, kind, size from fields order by position"_s),
                 (QStringList{u"Field0|text|50"_s, u"Field1|memo|0"_s}));
        QCOMPARE(file.rows(u"select * from rows"_s), QStringList{u"總店|<null>"_s});
    }
};

// Runs with a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TestDataSetSave)
#include "tst_datasetsave.moc"
