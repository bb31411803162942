/*
 * Turns the demo database's generated customers and store record into ExchangeFile data, and reads
 * back what a layout should print for a customer. The customers come from one generator run, and
 * the last rows are then partly overwritten with the special cases. Both the overwriting and the
 * reading find columns by name, so they depend on the names list running parallel to each row's
 * values.
 */
#include "LayoutFixtures.h"

#include "tools/demodb/CustomerGenerator.h"
#include "tools/demodb/Tables.h"

#include <QRegularExpression>

namespace {

QString kindOf(demodb::ColumnKind kind)
{
    switch (kind) {
    case demodb::ColumnKind::Char:
    case demodb::ColumnKind::Text:
        return QStringLiteral("text");
    case demodb::ColumnKind::Memo:
        return QStringLiteral("memo");
    case demodb::ColumnKind::Float:
        return QStringLiteral("float");
    case demodb::ColumnKind::Integer:
        return QStringLiteral("integer");
    case demodb::ColumnKind::Date:
        return QStringLiteral("date");
    }
    return QStringLiteral("text");
}

// Tries the variant's alternatives in turn. Dates become ISO text such as 2024-03-05, which the
// file stores as text; a value of no type tried here becomes an invalid QVariant, written as NULL.
QVariant variantOf(const demodb::Value& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* number = std::get_if<double>(&value))
        return *number;
    if (const auto* integer = std::get_if<int>(&value))
        return *integer;
    if (const auto* date = std::get_if<QDate>(&value))
        return date->toString(Qt::ISODate);
    return {};
}

// The row must already hold a value for each column, as this replaces one in place. Empty text
// becomes an invalid QVariant, so the file gets NULL and not an empty string.
void setValue(ExchangeFile& file, QVariantList& row, const char* name, const QString& value)
{
    const int column = int(file.names.indexOf(QLatin1String(name)));
    Q_ASSERT(column >= 0);
    row[column] = value.isEmpty() ? QVariant() : QVariant(value);
}

// An unknown name gives index -1, for which value() returns an invalid QVariant, so the result is
// empty text. The row itself must exist.
QString valueOf(const ExchangeFile& file, int row, const char* name)
{
    return file.rows[row].value(int(file.names.indexOf(QLatin1String(name)))).toString().trimmed();
}

} // namespace

ExchangeFile LayoutFixtures::customers(int demoCount, quint64 seed)
{
    ExchangeFile file;
    for (const demodb::Column& column : demodb::customerColumns()) {
        file.names << QLatin1String(column.name);
        file.kinds << kindOf(column.kind);
        file.sizes << column.size;
    }
    demodb::CustomerGenerator generator(seed);
    // Generates rows for the cases as well, after the demo ones: 20 demo customers and 4 cases
    // give rows 0 to 23, with the cases from row 20. The same seed thus gives the same demo rows
    // whatever the cases are.
    for (int i = 0; i < demoCount + int(cases().size()); ++i) {
        QVariantList row;
        for (const demodb::Value& value : generator.next())
            row << variantOf(value);
        file.rows << row;
    }
    // The cases take the last rows, keeping every other column of a real demo customer.
    const QList<Case> special = cases();
    for (int i = 0; i < special.size(); ++i) {
        QVariantList& row = file.rows[demoCount + i];
        const Case& c = special[i];
        setValue(file, row, "CUST_ID", c.id);
        setValue(file, row, "CUST_NAME", c.customerName);
        setValue(file, row, "INVO_HEAD", c.invoiceHead);
        setValue(file, row, "CON_MAN", c.contact);
        // The generated addresses have to go first, or a layout could print one of them in place
        // of the case's own, which is set below in a single column.
        for (const char* column : {"BUSINESS_ADD", "CORP_ADD", "FREI_ADD", "BILL_ADD", "MAIL_NUM"})
            setValue(file, row, column, QString());
    }
    // An empty address line: only CORP_ADD, with its code in MAIL_NUM.
    setValue(file, file.rows[demoCount], "CORP_ADD", special[0].address);
    setValue(file, file.rows[demoCount], "MAIL_NUM", special[0].postcode);
    // No postcode anywhere.
    setValue(file, file.rows[demoCount + 1], "BILL_ADD", special[1].address);
    // A long address led by its code.
    setValue(file, file.rows[demoCount + 2], "BILL_ADD", special[2].postcode + special[2].address);
    // A one-character name, a person with a 3+3 code.
    setValue(file, file.rows[demoCount + 3], "BILL_ADD", special[3].postcode + special[3].address);
    return file;
}

ExchangeFile LayoutFixtures::store()
{
    ExchangeFile file;
    QVariantList row;
    const auto columns = demodb::storeColumns();
    const demodb::Row values = demodb::storeRow();
    // One index walks the columns and the values, so storeRow() must give at least as many values
    // as there are columns, in the same order.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        file.names << QStringLiteral("Field%1").arg(i);
        file.kinds << kindOf(columns[i].kind);
        file.sizes << columns[i].size;
        row << variantOf(values[i]);
    }
    file.rows << row;
    return file;
}

QList<LayoutFixtures::Case> LayoutFixtures::cases()
{
    // The order is fixed: customers() places each address and postcode by its index here, so a new
    // case belongs at the end and needs its own lines there.
    return {
        {QStringLiteral("Z000001"), QStringLiteral("宏興五金有限公司"), QStringLiteral("黃淑芬"),
         QStringLiteral("宏興五金有限公司台中營業所"), QStringLiteral("407"),
         QStringLiteral("台中市西屯區市政路386號")},
        {QStringLiteral("Z000002"), QStringLiteral("新源茶業商行"), QString(), QStringLiteral("新源茶業商行"),
         QString(), QStringLiteral("花蓮縣花蓮市中山路123號")},
        {QStringLiteral("Z000003"), QStringLiteral("東方鴻勝醫療器材股份有限公司"), QStringLiteral("蕭雅婷"),
         QStringLiteral("東方鴻勝醫療器材股份有限公司"), QStringLiteral("238012"),
         QStringLiteral("新北市樹林區中山路三段125巷47弄19號7樓之3鴻福科技大樓B棟管理室代收")},
        {QStringLiteral("Z000004"), QStringLiteral("晶"), QStringLiteral("晶"), QString(),
         QStringLiteral("970011"), QStringLiteral("花蓮縣花蓮市林森路88號")},
    };
}

LayoutFixtures::Case LayoutFixtures::demoCase(const ExchangeFile& file, int row)
{
    Case c;
    c.id = valueOf(file, row, "CUST_ID");
    c.customerName = valueOf(file, row, "CUST_NAME");
    c.contact = valueOf(file, row, "CON_MAN");
    c.invoiceHead = valueOf(file, row, "INVO_HEAD");
    QString address;
    // The first column with text wins, in this order; if all are empty, the address stays empty.
    for (const char* column : {"BILL_ADD", "CORP_ADD", "BUSINESS_ADD", "FREI_ADD"}) {
        address = valueOf(file, row, column);
        if (!address.isEmpty())
            break;
    }
    // Takes six, five or three digits at the start, the longest first. The lookahead refuses other
    // lengths: 1234 is no code, rather than 123 with a 4 left over. From 238012新北市 it takes 238012
    // and leaves 新北市 as the address.
    static const QRegularExpression leadingCode(QStringLiteral("^(\\d{6}|\\d{5}|\\d{3})(?!\\d)"));
    const QRegularExpressionMatch match = leadingCode.match(address);
    c.postcodeLeadsAddress = match.hasMatch();
    c.postcode = match.hasMatch() ? match.captured(1) : valueOf(file, row, "MAIL_NUM");
    c.address = match.hasMatch() ? address.mid(match.capturedLength()).trimmed() : address;
    return c;
}
