/*
 * Makes in-memory tables from the same CREATE TABLE text that the SQL tests use, so the column
 * layout has one source. columnsOf() parses that text into driver columns, customer() lays out one
 * row to match them, and fiveCustomers() combines the two. The row values are repeated here by
 * hand and must be kept in step with CustomerTables. dump() works the other way, turning a data
 * set into lines of text.
 */
#include "MemoryRows.h"

#include "CustomerTables.h"
#include "dataset/ClientDataSet.h"

#include <QRegularExpression>

#include <map>

namespace MemoryRows {

using dbx::driver::Column;
using dbx::driver::ColumnKind;

std::vector<Column> columnsOf(const QString& createTable)
{
    // A column is found by the opening parenthesis or comma before its name, so NOT NULL PRIMARY
    // KEY is passed over. TIMESTAMP must stand before TIME, or the shorter word would match first.
    // A definition of a type not listed is skipped without an error.
    static const QRegularExpression definition(QStringLiteral(
        R"((?:\(|,)\s*(\w+) (VARCHAR|CHAR|BLOB SUB_TYPE TEXT|BLOB SUB_TYPE 0|DOUBLE PRECISION|INTEGER|)"
        R"(BIGINT|NUMERIC|DATE|TIMESTAMP|TIME|BOOLEAN)(?:\((\d+)(?:,(\d+))?\))?)"));
    // Every type word in the pattern needs an entry here, because at() throws std::out_of_range
    // for a missing one.
    static const std::map<QString, ColumnKind> kinds{
        {QStringLiteral("VARCHAR"), ColumnKind::Text},
        {QStringLiteral("CHAR"), ColumnKind::FixedText},
        {QStringLiteral("BLOB SUB_TYPE TEXT"), ColumnKind::Memo},
        {QStringLiteral("BLOB SUB_TYPE 0"), ColumnKind::Blob},
        {QStringLiteral("DOUBLE PRECISION"), ColumnKind::Float},
        {QStringLiteral("INTEGER"), ColumnKind::Integer},
        {QStringLiteral("BIGINT"), ColumnKind::BigInt},
        {QStringLiteral("NUMERIC"), ColumnKind::Fixed},
        {QStringLiteral("DATE"), ColumnKind::Date},
        {QStringLiteral("TIME"), ColumnKind::Time},
        {QStringLiteral("TIMESTAMP"), ColumnKind::Timestamp},
        {QStringLiteral("BOOLEAN"), ColumnKind::Boolean},
    };
    std::vector<Column> columns;
    auto it = definition.globalMatch(createTable);
    while (it.hasNext()) {
        const auto m = it.next();
        Column c;
        c.name = m.captured(1).toStdString();
        c.kind = kinds.at(m.captured(2));
        // VARCHAR(10) gives size 20 and CHAR(1) gives size 2; other kinds keep the default size.
        if (c.kind == ColumnKind::Text || c.kind == ColumnKind::FixedText)
            c.size = 2 * m.captured(3).toInt(); // two bytes a character in BIG_5
        // NUMERIC(10,2) gives scale 2; without a second number the capture is empty and toInt()
        // returns 0.
        if (c.kind == ColumnKind::Fixed)
            c.scale = m.captured(4).toInt();
        columns.push_back(c);
    }
    return columns;
}

namespace {

QStringList customer(const std::vector<Column>& columns, const QString& id, const QString& name,
                     const QString& flag, const QString& memo)
{
    const std::map<std::string, QString> values{
        {"SELECT_YN", flag},
        {"SMEMO2", memo},
        {"CUST_ID", id},
        {"CUST_NAME", name},
        {"TEL_1", QStringLiteral("02-2345-6789")},
        {"MAIL_NUM", QStringLiteral("110")},
        {"CORP_ADD", QStringLiteral("臺北市信義區松仁路100號")},
        {"CASH_DISCOUNT", QStringLiteral("0.95")},
        {"REC_DAY", QStringLiteral("25")},
        {"SMEMO1", QStringLiteral("舊備註")},
        {"LAST_VISIT", QStringLiteral("2026-11-30")},
        {"POINTS", QStringLiteral("120")},
    };
    QStringList row;
    // Walking the columns, not the map, gives the row one value per column in table order. A
    // column without an entry gets a null QString, as an unlisted column in the SQL insert gets
    // NULL.
    for (const Column& c : columns) {
        const auto value = values.find(c.name);
        row << (value == values.end() ? QString() : value->second);
    }
    return row;
}

} // namespace

std::unique_ptr<ds::MemoryTable> fiveCustomers()
{
    auto table = std::make_unique<ds::MemoryTable>(columnsOf(CustomerTables::createCustomer()));
    const auto& columns = table->columns();
    table->addRow(customer(columns, QStringLiteral("C001"), QStringLiteral("台灣精密工業股份有限公司"),
                           QStringLiteral("Y"), QStringLiteral("老客戶")));
    // Here {} is a null QString and stands for NULL, while the QStringLiteral("") given for C004
    // is an empty value; the two must not be swapped.
    table->addRow(customer(columns, QStringLiteral("C002"), QStringLiteral("陳美玲"), {}, {}));
    table->addRow(
        customer(columns, QStringLiteral("C003"), QStringLiteral("永豐五金行"), QStringLiteral("N"), {}));
    table->addRow(customer(columns, QStringLiteral("C004"), QStringLiteral("林志明"), QStringLiteral(""),
                           QStringLiteral("")));
    table->addRow(
        customer(columns, QStringLiteral("C005"), QStringLiteral("大同文具"), QStringLiteral("y"), {}));
    return table;
}

QStringList dump(const ds::ClientDataSet& dataSet)
{
    QStringList lines;
    lines << QStringLiteral("encoding %1").arg(int(dataSet.textEncoding()));
    for (const auto& c : dataSet.columns())
        lines << QStringLiteral("column %1 %2 %3 %4")
                     .arg(c.name, ds::fieldKindName(c.kind))
                     .arg(c.size)
                     .arg(c.scale);
    for (int row = 0; row < dataSet.rowCount(); ++row)
        for (int column = 0; column < int(dataSet.columns().size()); ++column) {
            const ds::CellValue cell = dataSet.cell(row, column);
            // Hex shows differences that decoded text could hide. An empty cell leaves nothing
            // after the column name, which keeps it apart from <null>; the bytes 43 30 appear as
            // 4330.
            lines << QStringLiteral("row %1 %2 %3")
                         .arg(row)
                         .arg(dataSet.columns()[std::size_t(column)].name,
                              cell ? QString::fromLatin1(cell->toHex()) : QStringLiteral("<null>"));
        }
    return lines;
}

} // namespace MemoryRows
