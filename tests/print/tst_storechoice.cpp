/*
 * Checks how StoreChoice::fill copies a row of STORE_CHOISE into a client data set by column
 * position. A test builds a Record, whose constructor makes a database from an SQL script, opens a
 * connection, runs the fill once and keeps the message of a thrown exception. The test must look
 * at db.isValid() first, because without a database the constructor returns before filling. Tests
 * share no state: every Record has its own database, connection and data set.
 */
#include "CustomerTables.h"
#include "ProgramFolder.h"
#include "TestDatabase.h"
#include "core/Big5Codec.h"
#include "core/Exception.h"
#include "dataset/ClientDataSet.h"
#include "dbx/SqlConnection.h"
#include "dbx/SqlQuery.h"
#include "print/StoreChoice.h"

#include <QtTest>

using State = ds::ClientDataSet::State;

namespace {

// The number in a value is its column index, values(3, "v") giving v0, v1, v2, so a value copied
// to the wrong position shows.
QStringList values(int count, const QString& prefix)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << prefix + QString::number(i);
    return out;
}

/// The store's record and its query over a database with the given STORE_CHOISE.
struct Record
{
    // Member order matters: folder is built from db and query takes the address of connection, so
    // those two must follow what they use and are destroyed before it.
    TestDatabase db;
    ProgramFolder folder{db};
    dbx::SqlConnection connection;
    dbx::SqlQuery query{QStringLiteral("SQLQuery1"), &connection};
    ds::ClientDataSet record{QStringLiteral("CDS")};
    QString failure;

    explicit Record(const QString& script) : db(script)
    {
        folder.configure(connection);
        if (!db.isValid())
            return;
        // Stands outside the try block: an exception from opening leaves the constructor and does
        // not end up in failure.
        connection.open();
        try {
            StoreChoice::fill(record, query);
        } catch (const kovrin::Exception& e) {
            failure = e.message();
        }
    }
    // Reads row 0 and shows a null as <null>, so that a null field and an empty text compare as
    // different.
    QString at(int field) const
    {
        return record.isNull(0, record.field(field)) ? QStringLiteral("<null>")
                                                     : record.text(0, record.field(field));
    }
};

} // namespace

class TestStoreChoice : public QObject
{
    Q_OBJECT

private slots:
    void copiesTheFirstRowByPosition()
    {
        QStringList first = values(26, QStringLiteral("值"));
        first[13] = QStringLiteral("本店週日公休，歡迎來電洽詢。");
        first[2] = QString(30, QChar(0x5E97)); // 60 bytes of Big5
        // The table gets two rows; the row count of 1 below shows that the second is not copied.
        Record r(CustomerTables::createStoreChoice(26, {first, values(26, QStringLiteral("second"))}));
        QVERIFY2(r.db.isValid(), qPrintable(r.db.error()));
        QCOMPARE(r.failure, QString());
        QCOMPARE(r.record.fieldCount(), 26);
        QCOMPARE(r.record.field(25).name(), QStringLiteral("Field25"));
        QCOMPARE(r.record.field(13).kind(), ds::FieldKind::Memo);
        QCOMPARE(r.record.rowCount(), 1);
        QCOMPARE(r.record.state(), State::Browse);
        QCOMPARE(r.at(0), QStringLiteral("值0"));
        // The 30 characters take 60 bytes of Big5 and the field keeps 50, which is 25 characters
        // of two bytes.
        QCOMPARE(r.at(2), QString(25, QChar(0x5E97)));
        QCOMPARE(r.at(13), first[13]);
        QCOMPARE(r.at(25), QStringLiteral("值25"));
        QVERIFY(r.query.isActive());
    }

    void fewerColumnsLeaveTheRestNull()
    {
        Record r(
            CustomerTables::createStoreChoice(3, {{QStringLiteral("a"), QString(), QStringLiteral("c")}}));
        QVERIFY2(r.db.isValid(), qPrintable(r.db.error()));
        QCOMPARE(r.failure, QString());
        QCOMPARE(r.at(0), QStringLiteral("a"));
        QCOMPARE(r.at(1), QStringLiteral("<null>"));
        QCOMPARE(r.at(2), QStringLiteral("c"));
        QCOMPARE(r.at(3), QStringLiteral("<null>"));
        // The table has no column at position 13, so the memo field stays null; where the column
        // exists but the table is empty, the next test expects an empty text.
        QCOMPARE(r.at(13), QStringLiteral("<null>"));
    }

    void anEmptyTableStillGivesOneRow()
    {
        Record r(CustomerTables::createStoreChoice(26, {}));
        QVERIFY2(r.db.isValid(), qPrintable(r.db.error()));
        QCOMPARE(r.failure, QString());
        QCOMPARE(r.record.rowCount(), 1);
        QCOMPARE(r.at(0), QStringLiteral("<null>"));
        QCOMPARE(r.at(13), QString()); // a blob column arrives as text, empty when null
    }

    void aBinaryBlobArrivesAsTextInTheCodePage_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("the memo field") << 13;
        QTest::newRow("a text field") << 4;
    }
    void aBinaryBlobArrivesAsTextInTheCodePage()
    {
        QFETCH(int, position);
        // Older sites keep the store's notes in a blob of sub-type 0 holding Big5 bytes.
        const QString note = QStringLiteral("本店週日公休，營業時間：上午九時至下午六時。");
        // A failed encoding becomes an empty array and stops the test at the next check. The
        // note's 22 characters take 44 bytes, which also fit the 50 of a text field.
        const QByteArray bytes = kovrin::Big5Codec::encode(note).value_or(QByteArray());
        QVERIFY(!bytes.isEmpty());
        QStringList defs;
        QStringList row;
        for (int i = 0; i < 26; ++i) {
            defs << QStringLiteral("C%1 %2").arg(i).arg(i == position ? QStringLiteral("BLOB SUB_TYPE 0")
                                                                      : QStringLiteral("VARCHAR(60)"));
            row << (i == position ? QStringLiteral("x'%1'").arg(QString::fromLatin1(bytes.toHex()))
                                  : QStringLiteral("'v%1'").arg(i));
        }
        Record r(QStringLiteral("CREATE TABLE STORE_CHOISE (%1);\nCOMMIT;\n"
                                "INSERT INTO STORE_CHOISE VALUES (%2);\n")
                     .arg(defs.join(QStringLiteral(", ")), row.join(QStringLiteral(", "))));
        QVERIFY2(r.db.isValid(), qPrintable(r.db.error()));
        QCOMPARE(r.failure, QString());
        QCOMPARE(r.at(3), QStringLiteral("v3"));
        // A text field keeps its first 50 bytes.
        QCOMPARE(r.at(position), position == 13 ? note : note.left(25));
    }

    void moreThan26ColumnsStopAfterTheFirst26()
    {
        // Positions 0 to 25 are filled before index 26 raises the error, so v25 is present and the
        // row is still in Insert, not Browse.
        Record r(CustomerTables::createStoreChoice(28, {values(28, QStringLiteral("v"))}));
        QVERIFY2(r.db.isValid(), qPrintable(r.db.error()));
        QCOMPARE(r.failure, QStringLiteral("List index out of bounds (26)"));
        QCOMPARE(r.record.state(), State::Insert);
        QCOMPARE(r.at(25), QStringLiteral("v25"));
    }

    void aMissingTableLeavesTheRecordOpenWithoutRows()
    {
        // The braces are needed: Record r(QString()) would declare a function.
        Record r{QString()};
        QVERIFY2(r.db.isValid(), qPrintable(r.db.error()));
        QVERIFY2(r.failure.startsWith(QLatin1String("SQL Server Error: ")) &&
                     r.failure.contains(QLatin1String("STORE_CHOISE")),
                 qPrintable(r.failure));
        QVERIFY(r.record.isActive());
        QCOMPARE(r.record.rowCount(), 0);
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStoreChoice)
#include "tst_storechoice.moc"
