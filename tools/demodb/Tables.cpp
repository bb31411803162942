/*
 * Holds the column lists of the customer and store tables, the store's one row, and the code that
 * turns a column list into a CREATE TABLE statement. The customer list is built at compile time
 * from CustomerColumns::kColumns, while the store list is written out by hand. Values in a row
 * carry no names, so position alone ties them to their columns. The arrays are constant and the
 * functions keep no state, so they can be called in any order.
 */
#include "Tables.h"

#include "data/CustomerColumns.h"

#include <array>

namespace demodb {
namespace {

using K = ColumnKind;

constexpr ColumnKind demoKind(CustomerColumns::Type type)
{
    using Type = CustomerColumns::Type;
    // There is no default label, so a compiler can warn when CustomerColumns::Type gains a value
    // that has no case here.
    switch (type) {
    case Type::Char:
        return K::Char;
    case Type::VarChar:
        return K::Text;
    case Type::TextBlob:
        return K::Memo;
    case Type::Double:
        return K::Float;
    case Type::Integer:
        return K::Integer;
    }
    return K::Text;
}

// The columns the program binds to, then two that it carries along unseen.
constexpr auto kCustomerColumns = [] {
    // The + 2 must match the columns appended by hand below. One append too many would index past
    // the end, which stops the build because this runs during constant evaluation.
    std::array<Column, CustomerColumns::kColumns.size() + 2> columns{};
    std::size_t i = 0;
    for (const CustomerColumns::Column& column : CustomerColumns::kColumns)
        columns[i++] = Column{column.name, demoKind(column.type), column.size};
    columns[i++] = Column{"LAST_ORDER_DATE", K::Date};
    columns[i++] = Column{"ORDER_COUNT", K::Integer};
    return columns;
}();
static_assert(kCustomerColumns.size() == 65 + 2);

// storeRow() lists its values in this same order, so adding, removing or moving a column here
// needs the same change there.
const std::array kStoreColumns = {
    Column{"STORE_ID", K::Text, 10},
    Column{"STORE_NAME", K::Text, 50},
    Column{"STORE_SNAME", K::Text, 20},
    Column{"ENG_NAME", K::Text, 50},
    Column{"BOSS", K::Text, 20},
    Column{"BUSINESS_NUM", K::Text, 10},
    Column{"POSTAL_CODE", K::Text, 6},
    Column{"ADDRESS", K::Text, 60},
    Column{"TEL", K::Text, 20},
    Column{"FAX", K::Text, 20},
    Column{"E_MAIL", K::Text, 50},
    Column{"WEB_SITE", K::Text, 50},
    Column{"BANK_NAME", K::Text, 50},
    Column{"MEMO", K::Memo},
    Column{"BANK_ACCOUNT", K::Text, 20},
    Column{"ACCOUNT_NAME", K::Text, 50},
    Column{"CONTACT", K::Text, 20},
    Column{"CONTACT_TEL", K::Text, 20},
    Column{"CONTACT_MOBILE", K::Text, 20},
    Column{"INVO_HEAD", K::Text, 50},
    Column{"RETURN_ADDRESS", K::Text, 60},
    Column{"OPEN_HOURS", K::Text, 30},
    Column{"LINE_ID", K::Text, 20},
    Column{"SLOGAN", K::Text, 50},
    Column{"OPENED_ON", K::Date},
    Column{"EMPLOYEES", K::Integer},
};
static_assert(kStoreColumns.size() == 26);

// Only CHAR and VARCHAR use the column's size; STORE_ID, for example, becomes VARCHAR(10).
QString columnType(const Column& column)
{
    switch (column.kind) {
    case K::Char:
        return QStringLiteral("CHAR(%1)").arg(column.size);
    case K::Text:
        return QStringLiteral("VARCHAR(%1)").arg(column.size);
    case K::Memo:
        return QStringLiteral("BLOB SUB_TYPE TEXT");
    case K::Float:
        return QStringLiteral("DOUBLE PRECISION");
    case K::Integer:
        return QStringLiteral("INTEGER");
    case K::Date:
        return QStringLiteral("DATE");
    }
    return {};
}

} // namespace

// The span views an array with static storage, so callers may keep it for the whole run.
std::span<const Column> customerColumns()
{
    return kCustomerColumns;
}

std::span<const Column> storeColumns()
{
    return kStoreColumns;
}

// One value per entry of kStoreColumns, 26 in all. The return address joins postal code and
// address: 6 + 32 = 38 Big5 bytes, within the column's 60.
Row storeRow()
{
    const QString name = QStringLiteral("禾豐文具事務用品股份有限公司");
    const QString address = QStringLiteral("台北市中山區南京東路二段178號3樓");
    const QString postalCode = QStringLiteral("104093");
    return {
        QStringLiteral("S001"),
        name,
        QStringLiteral("禾豐文具"),
        QStringLiteral("Hefeng Stationery & Office Supplies Co., Ltd."),
        QStringLiteral("林振豐"),
        taxNumber(2453680),
        postalCode,
        address,
        QStringLiteral("(02)2507-3366"),
        QStringLiteral("(02)2507-3368"),
        QStringLiteral("service@hefeng.com.tw"),
        QStringLiteral("https://www.hefeng.com.tw"),
        QStringLiteral("臺灣銀行中山分行"),
        QStringLiteral("營業時間：週一至週五 08:30-17:30，週六 09:00-12:00。\n"
                       "訂購滿新台幣三千元免運費，台北市區當日下午三點前訂購隔日送達。\n"
                       "退換貨請於收貨後七日內來電，並附上原發票。"),
        QStringLiteral("004-001-08231-5"),
        name,
        QStringLiteral("陳雅婷"),
        QStringLiteral("(02)2507-3366#21"),
        QStringLiteral("0922-318-546"),
        name,
        postalCode + address,
        QStringLiteral("週一至週五 08:30-17:30"),
        QStringLiteral("@hefeng"),
        QStringLiteral("用心服務，準時送達"),
        QDate(1998, 4, 1),
        18,
    };
}

// Expects at least one column, and a primaryKey spelled exactly like one of the column names,
// since the comparison is case-sensitive.
QString createTableSql(const char* table, std::span<const Column> columns, const char* primaryKey)
{
    QString sql = QStringLiteral("CREATE TABLE %1 (\n").arg(QLatin1String(table));
    for (const Column& column : columns) {
        const bool key = primaryKey && qstrcmp(column.name, primaryKey) == 0;
        sql += QStringLiteral("    %1 %2%3,\n")
                   .arg(QLatin1String(column.name), columnType(column),
                        key ? QStringLiteral(" NOT NULL") : QString());
    }
    if (primaryKey) {
        sql += QStringLiteral("    CONSTRAINT PK_%1 PRIMARY KEY (%2)\n);\n")
                   .arg(QLatin1String(table), QLatin1String(primaryKey));
    } else {
        // Each column line ends in a comma and a newline. Without a constraint line to follow,
        // those two characters must go, or the list would end in a dangling comma.
        sql.chop(2);
        sql += QStringLiteral("\n);\n");
    }
    return sql;
}

// Expects 0 to 9999999. For 2453680 the digit sums are 2+8+5+6+6+7+0 = 34, so the check digit is 6
// and the result 24536806.
QString taxNumber(int sevenDigits)
{
    // Weights 1,2,1,2,1,2,4,1; the digit sums of the products must add up to a multiple of ten.
    static constexpr std::array kWeights = {1, 2, 1, 2, 1, 2, 4};
    // Zero padding keeps each digit under its own weight when the number has fewer than seven
    // digits.
    const QString digits = QStringLiteral("%1").arg(sevenDigits, 7, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 7; ++i) {
        const int product = digits[i].digitValue() * kWeights[std::size_t(i)];
        sum += product / 10 + product % 10;
    }
    // The outer % 10 turns a 10 into 0 when the sum is already a multiple of ten, keeping the
    // check to one digit.
    return digits + QString::number((10 - sum % 10) % 10);
}

} // namespace demodb
