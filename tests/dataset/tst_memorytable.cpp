/*
 * Feeds rows held in memory through a provider into a client data set and checks what comes out
 * the other end. A MemoryTable is given its columns and then its rows, the provider takes it as
 * its row source, and opening the data set pulls the rows through. Values go in as text and are
 * compared again after decoding, with null kept apart from empty. The other tests cover refusals:
 * values or rows that do not fit, a command text, and a provider left without a source.
 */
#include "FailureOf.h"
#include "MemoryRows.h"
#include "dataset/ClientDataSet.h"
#include "dataset/DataSetProvider.h"
#include "dataset/MemoryTable.h"
#include "dbx/SqlConnection.h"
#include "dbx/SqlQuery.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using dbx::driver::ColumnKind;
using ds::ClientDataSet;
using ds::MemoryTable;

namespace {

// The order of the columns counts, because the values in kRows are matched to them by position,
// twelve to a row.
const QString kEveryKind = uR"(
CREATE TABLE KINDS (ID INTEGER NOT NULL, NAME VARCHAR(20), CODE CHAR(4), NOTE BLOB SUB_TYPE TEXT,
  BIN BLOB SUB_TYPE 0, AMOUNT NUMERIC(18,4), PRICE DOUBLE PRECISION, BIG BIGINT, DAY_ON DATE,
  AT_TIME TIME, STAMP TIMESTAMP, FLAG BOOLEAN);
)"_s;

// A {} entry is a null QString and stands for a null cell, so row 2 is null in all but its ID. The
// BIG value 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through floating
// point would show up as a changed last digit.
const QList<QStringList> kRows{
    {u"1"_s, u"台灣精密"_s, u"AB"_s, u"備註一行"_s, u"\u0000\u00FF\u0010"_s, u"12345678901234.5678"_s,
     u"0.1"_s, u"9007199254740993"_s, u"2026-12-15"_s, u"13:05:00.1234"_s, u"2026-12-15 13:05:07.5"_s,
     u"True"_s},
    {u"2"_s, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
    {u"3"_s, u""_s, u""_s, u""_s, u""_s, u"-0.5000"_s, u"-2"_s, u"-1"_s, u"1999-01-31"_s, u"00:00:00"_s,
     u"2000-02-29 23:59:59.9999"_s, u"False"_s},
};

/// A data set of its own owner, fed by a provider.
struct Chain
{
    // Declared first because members are built in order and the two initialisers below take its
    // address.
    QObject owner;
    ds::DataSetProvider* provider = new ds::DataSetProvider(u"DSP_Kinds"_s, &owner);
    ClientDataSet* dataSet = new ClientDataSet(u"CDS_Kinds"_s, &owner);
    Chain() { dataSet->setProviderName(u"DSP_Kinds"_s); }
};

} // namespace

class TestMemoryTable : public QObject
{
    Q_OBJECT

private slots:
    // Whether a driver gives the same for the same table is checked where the tests fill data
    // sets from memory (tst_dataset, tst_datasetsave, tst_grid).
    void everyKindReachesTheDataSetAsGiven()
    {
        // The column list is derived from the CREATE TABLE text, so table and test cannot drift
        // apart.
        MemoryTable table(MemoryRows::columnsOf(kEveryKind));
        for (const QStringList& row : kRows)
            table.addRow(row);
        // Declared after the table, so it is destroyed first and the provider never outlives the
        // rows it points to.
        Chain c;
        c.provider->setRowSource(&table);
        // A blob column gets no field of its own making: the rows carry it without one.
        c.dataSet->addField({u"ID"_s, ds::FieldKind::Integer, 0, true, {}, 0});
        c.dataSet->open();
        const ClientDataSet& d = *c.dataSet;
        QCOMPARE(d.rowCount(), 3);
        // Only ID was given a field, yet all twelve columns must be there.
        QCOMPARE(int(d.columns().size()), 12);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 12; ++column) {
                const QString& given = kRows[row][column];
                const ds::ColumnDefinition& definition = d.columns()[std::size_t(column)];
                const ds::CellValue cell = d.cell(row, column);
                const QString where = u"row %1 column %2"_s.arg(row).arg(definition.name);
                // Null and empty must stay distinct: a cell has a value exactly when the given
                // string is not null.
                QVERIFY2(cell.has_value() == !given.isNull(), qPrintable(where));
                if (!cell)
                    continue;
                // A blob is compared as raw bytes, where toLatin1 turns each character up to
                // U+00FF into one byte. Fixed text comes back padded with spaces to the column's
                // size, so "AB" is padded the same way before comparing.
                if (definition.kind == ds::FieldKind::Blob)
                    QCOMPARE(*cell, given.toLatin1());
                else if (definition.kind == ds::FieldKind::FixedText)
                    QCOMPARE(d.decode(cell, definition.kind), given.leftJustified(definition.size));
                else
                    QCOMPARE(d.decode(cell, definition.kind), given);
            }
        }
    }

    void theDataSetShowsTheValuesGiven()
    {
        // Each column is given as name, kind, size in bytes and digits after the point.
        MemoryTable table({{"NAME", ColumnKind::Text, 8, 0},
                           {"FLAG", ColumnKind::FixedText, 2, 0},
                           {"RATE", ColumnKind::Float, 0, 0},
                           {"PRICE", ColumnKind::Fixed, 0, 2}});
        table.addRow({u"王小明"_s, u"Y"_s, u"0.5"_s, u"1.25"_s});
        table.addRow({{}, {}, {}, {}});
        Chain c;
        c.provider->setRowSource(&table);
        c.dataSet->addField({u"NAME"_s, ds::FieldKind::Text, 50, false, {}, 0});
        c.dataSet->addField({u"FLAG"_s, ds::FieldKind::Text, 2, false, {}, 0});
        c.dataSet->addField({u"RATE"_s, ds::FieldKind::Float, 0, false, {}, 0});
        c.dataSet->open();
        ClientDataSet& d = *c.dataSet;
        QCOMPARE(d.rowCount(), 2);
        QCOMPARE(d.field(0).size(), 8); // the column's size narrows the field
        QCOMPARE(d.text(0, d.field(0)), u"王小明"_s);
        QCOMPARE(d.text(0, d.field(1)), u"Y "_s); // padded as a CHAR column
        QCOMPARE(d.text(0, d.field(2)), u"0.5"_s);
        // PRICE was given no field, so its value is read from the cell and decoded by the kind of
        // its column.
        QCOMPARE(d.decode(d.cell(0, 3), d.columns()[3].kind), u"1.25"_s);
        for (int column = 0; column < 4; ++column)
            QVERIFY(!d.cell(1, column).has_value());
    }

    void valuesThatDoNotFitTheirColumnAreRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The reason serves both as the name of the test row and as the end of the expected
        // message.
        const auto row = [](ColumnKind kind, const QString& value, const QString& why) {
            QTest::addRow("%s", qPrintable(why))
                << int(kind) << value << u"Column 'X' cannot hold '%1': %2"_s.arg(value, why);
        };
        // Five characters at two bytes each in Big5 make 10 bytes, over the limit of 8; four would
        // fit.
        row(ColumnKind::Text, u"一二三四五"_s, u"longer than 8 bytes"_s);
        row(ColumnKind::Text, u"这"_s, u"Big5 has no '这'"_s);
        row(ColumnKind::Integer, u"4.5"_s, u"not an integer"_s);
        // The largest 32-bit integer is 2147483647.
        row(ColumnKind::Integer, u"3000000000"_s, u"out of the range of a 32-bit integer"_s);
        // A valid number, but with one digit after the point where the column wants exactly two.
        row(ColumnKind::Fixed, u"1.2"_s, u"not a number with 2 digits after the point"_s);
        row(ColumnKind::Float, u"abc"_s, u"not a floating point number"_s);
        row(ColumnKind::Date, u"2026-02-30"_s, u"not a date"_s);
        row(ColumnKind::Time, u"24:00:00"_s, u"not a time"_s);
        row(ColumnKind::Timestamp, u"2026-12-15T13:05:00"_s, u"not a timestamp"_s);
        row(ColumnKind::Boolean, u"true"_s, u"not True or False"_s);
        row(ColumnKind::Blob, u"台"_s, u"a blob holds bytes, written as the characters U+0000 to U+00FF"_s);
    }
    void valuesThatDoNotFitTheirColumnAreRefused()
    {
        QFETCH(int, kind);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // One column shape serves every kind: the 8 matters to the text rows and the 2 to the
        // fixed-point row.
        MemoryTable table({{"X", ColumnKind(kind), 8, 2}});
        QCOMPARE(failureOf([&] { table.addRow({value}); }), message);
        // A refused row must leave nothing behind in the table.
        QCOMPARE(table.rowCount(), 0);
    }

    void aRowOfTheWrongLengthIsRefused()
    {
        MemoryTable table({{"A", ColumnKind::Integer, 0, 0}, {"B", ColumnKind::Integer, 0, 0}});
        QCOMPARE(failureOf([&] { table.addRow({u"1"_s}); }),
                 u"A row of the memory table needs 2 values, not 1"_s);
        QCOMPARE(table.rowCount(), 0);
    }

    void aCommandIsRefusedAndTheDataSetStaysClosed()
    {
        MemoryTable table({{"ID", ColumnKind::Integer, 0, 0}});
        table.addRow({u"1"_s});
        Chain c;
        c.provider->setRowSource(&table);
        // The command alone causes the refusal, since the same kind of chain opens without one in
        // the other tests.
        c.dataSet->setCommandText(u"select * from KINDS where ID = 2"_s);
        QCOMPARE(failureOf([&] { c.dataSet->open(); }),
                 u"A memory table runs no command: select * from KINDS where ID = 2"_s);
        QVERIFY(!c.dataSet->isActive());
    }

    void theProviderTakesItsRowsFromTheLastSourceGiven()
    {
        dbx::SqlConnection connection;
        // The connection is never opened; the query only has to be something the provider can
        // point to.
        dbx::SqlQuery query(u"SQL_Kinds"_s, &connection);
        MemoryTable table({{"ID", ColumnKind::Integer, 0, 0}});
        table.addRow({u"7"_s});
        Chain c;
        c.provider->setDataSet(&query);
        QCOMPARE(c.provider->dataSet(), &query);
        c.provider->setRowSource(&table);
        // Setting a row source drops the data set, so the provider has one origin for its rows at
        // a time.
        QCOMPARE(c.provider->dataSet(), nullptr);
        c.dataSet->open();
        QCOMPARE(c.dataSet->text(0, c.dataSet->field(0)), u"7"_s);

        c.dataSet->close();
        // The query was already dropped when the table was set, so clearing the table leaves no
        // source and the next open must fail. The close before it makes that open fetch anew.
        c.provider->setRowSource(nullptr);
        QCOMPARE(failureOf([&] { c.dataSet->open(); }), u"DSP_Kinds: Missing DataSet property"_s);
    }
};

// The test needs no display, so it runs on a core application. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMemoryTable)
#include "tst_memorytable.moc"
