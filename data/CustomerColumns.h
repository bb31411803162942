/*
 * Describes a customer row as one compile-time table, from which code can derive both the database
 * declaration of a column and its field in the grid. The position of an entry is the position of
 * the column, so moving a line changes the order for whatever walks the table. The entries hold
 * only literals and plain values, so nothing is built at run time, and the files that include the
 * table share a single object.
 */
#pragma once

#include <array>

/// The CUSTOMER table's 65 columns as the program binds them, in the table's order, each
/// written once: the customer record's fields and the demo database's table are made from them.
namespace CustomerColumns {

/// How the table declares a column.
enum class Type {
    Char,     ///< CHAR(size)
    VarChar,  ///< VARCHAR(size)
    TextBlob, ///< BLOB SUB_TYPE TEXT
    Double,   ///< DOUBLE PRECISION
    Integer,  ///< INTEGER
};

// An aggregate filled by position: a new member belongs at the end with a default value, or the
// values of the existing entries shift into the wrong members.
struct Column
{
    const char* name;
    Type type;
    // A Chinese character takes two bytes in Big5, so the 50 of CUST_NAME hold 25 such characters.
    int size;          ///< Big5 bytes of a CHAR or VARCHAR; 0 for the others
    const char* label; ///< the grid's title (UTF-8); empty: the name
    // Independent of size: CUST_NAME may hold 50 bytes but is shown 37 characters wide.
    int width;         ///< the grid's width in characters
    // Set for CUST_ID alone; the other entries leave it out and get false.
    bool required = false;
};

// The 65 must follow the number of entries. One too many does not compile, but one too few does,
// and leaves a last column whose name is a null pointer.
inline constexpr std::array<Column, 65> kColumns = {{
    {"SELECT_YN", Type::Char, 1, "選擇", 4},
    {"SMEMO2", Type::TextBlob, 0, "", 10},
    {"CUST_ID", Type::VarChar, 10, "客戶代號", 10, true},
    {"CUST_NAME", Type::VarChar, 50, "客戶名稱", 37},
    {"CUST_SNAME", Type::VarChar, 20, "客戶簡稱", 13},
    {"INVO_HEAD", Type::VarChar, 50, "發票抬頭", 30},
    {"CUST_CLASSID", Type::VarChar, 10, "客戶類別", 9},
    {"CUST_CLASSNAME", Type::VarChar, 20, "類別名稱", 20},
    {"BOSS", Type::VarChar, 20, "負責人", 20},
    {"TEL_1", Type::VarChar, 20, "電話一", 20},
    {"TEL_2", Type::VarChar, 20, "電話二", 20},
    {"E_MAIL", Type::VarChar, 50, "", 50},
    {"FAX", Type::VarChar, 20, "傳真", 20},
    {"BUSINESS_NUM", Type::VarChar, 10, "統一編號", 10},
    {"BUSINESS_ADD", Type::VarChar, 60, "發票地址", 60},
    {"MAIL_NUM", Type::VarChar, 5, "郵遞區號", 8},
    {"CORP_ADD", Type::VarChar, 60, "公司地址", 60},
    {"FREI_ADD", Type::VarChar, 60, "", 60},
    {"BILL_ADD", Type::VarChar, 60, "帳單地址", 60},
    {"CON_MAN", Type::VarChar, 20, "", 20},
    {"CON_PHONE", Type::VarChar, 20, "", 20},
    {"CON_MPHONE", Type::VarChar, 20, "", 20},
    {"SALES_ID", Type::VarChar, 10, "", 10},
    {"SALES_NAME", Type::VarChar, 20, "", 20},
    {"CASH_DISCOUNT", Type::Double, 0, "", 13},
    {"TAX_KIND", Type::VarChar, 10, "", 10},
    {"BANK_ID", Type::VarChar, 20, "", 20},
    {"BANK_NAME", Type::VarChar, 50, "", 50},
    {"ACC_UPPER", Type::Double, 0, "", 10},
    {"BILL_UPPER", Type::Double, 0, "", 10},
    {"BEFORE_NOTREC", Type::Double, 0, "", 13},
    {"BEFORE_ADVREC", Type::Double, 0, "", 13},
    {"NOTREC", Type::Double, 0, "", 10},
    {"ADVREC", Type::Double, 0, "", 10},
    {"NOT_PAYBILL", Type::Double, 0, "", 11},
    {"REC_KIND", Type::VarChar, 10, "", 10},
    {"FRI_KIND", Type::VarChar, 10, "", 10},
    {"CLOSE_ACC", Type::VarChar, 10, "", 10},
    {"CLOSE_ACCDATE", Type::Integer, 0, "", 13},
    {"REC_DAY", Type::Integer, 0, "", 10},
    {"STATE", Type::VarChar, 10, "", 10},
    {"PRICE_FLAG", Type::VarChar, 1, "", 10},
    {"CR_DATE", Type::VarChar, 10, "", 10},
    {"REMARK", Type::VarChar, 200, "", 200},
    {"CHG_DATE", Type::VarChar, 10, "", 10},
    {"CHG_USER", Type::VarChar, 10, "", 10},
    {"FREIGHT", Type::VarChar, 50, "", 50},
    {"U_DIS", Type::Double, 0, "", 10},
    {"HEAD_NO", Type::VarChar, 10, "", 10},
    {"ACC_ID", Type::VarChar, 20, "", 20},
    {"ACC_ADVPR", Type::VarChar, 20, "", 20},
    {"ACC_BILL", Type::VarChar, 20, "", 20},
    {"SMEMO1", Type::TextBlob, 0, "", 10},
    {"TRAN_TYPEWEEK", Type::VarChar, 2, "", 13},
    {"TRAN_TYPEMONTH", Type::VarChar, 2, "", 14},
    {"CUST_ID2", Type::VarChar, 20, "", 20},
    {"CUST_IDAC", Type::VarChar, 10, "", 10},
    {"ACC_LIMIT_DAY", Type::Double, 0, "", 13},
    {"ACC_CASH", Type::VarChar, 20, "", 20},
    {"ACC_TAX", Type::VarChar, 20, "", 20},
    {"ACC_SALIN", Type::VarChar, 20, "", 20},
    {"ACC_SALBK", Type::VarChar, 20, "", 20},
    {"ACC_DIS", Type::VarChar, 20, "", 20},
    {"ACC_D", Type::VarChar, 20, "", 20},
    {"CHRCODE", Type::VarChar, 25, "", 25},
}};

} // namespace CustomerColumns
