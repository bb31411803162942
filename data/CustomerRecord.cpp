#include "data/CustomerRecord.h"

#include "dataset/ClientDataSet.h"

namespace CustomerRecord {
namespace {

using Kind = ds::FieldKind;

ds::Field::Definition text(const char* name, int size, const char* label, int width, bool required = false)
{
    return {QString::fromUtf8(name), Kind::Text, size, required, QString::fromUtf8(label), width};
}

ds::Field::Definition other(const char* name, Kind kind, int width)
{
    return {QString::fromUtf8(name), kind, 0, false, QString(), width};
}

} // namespace

const std::vector<ds::Field::Definition>& fields()
{
    static const std::vector<ds::Field::Definition> record = {
        text("SELECT_YN", 1, "選擇", 4),
        other("SMEMO2", Kind::Memo, 10),
        text("CUST_ID", 10, "客戶代號", 10, true),
        text("CUST_NAME", 50, "客戶名稱", 37),
        text("CUST_SNAME", 20, "客戶簡稱", 13),
        text("INVO_HEAD", 50, "發票抬頭", 30),
        text("CUST_CLASSID", 10, "客戶類別", 9),
        text("CUST_CLASSNAME", 20, "類別名稱", 20),
        text("BOSS", 20, "負責人", 20),
        text("TEL_1", 20, "電話一", 20),
        text("TEL_2", 20, "電話二", 20),
        text("E_MAIL", 50, "", 50),
        text("FAX", 20, "傳真", 20),
        text("BUSINESS_NUM", 10, "統一編號", 10),
        text("BUSINESS_ADD", 60, "發票地址", 60),
        text("MAIL_NUM", 5, "郵遞區號", 8),
        text("CORP_ADD", 60, "公司地址", 60),
        text("FREI_ADD", 60, "", 60),
        text("BILL_ADD", 60, "帳單地址", 60),
        text("CON_MAN", 20, "", 20),
        text("CON_PHONE", 20, "", 20),
        text("CON_MPHONE", 20, "", 20),
        text("SALES_ID", 10, "", 10),
        text("SALES_NAME", 20, "", 20),
        other("CASH_DISCOUNT", Kind::Float, 13),
        text("TAX_KIND", 10, "", 10),
        text("BANK_ID", 20, "", 20),
        text("BANK_NAME", 50, "", 50),
        other("ACC_UPPER", Kind::Float, 10),
        other("BILL_UPPER", Kind::Float, 10),
        other("BEFORE_NOTREC", Kind::Float, 13),
        other("BEFORE_ADVREC", Kind::Float, 13),
        other("NOTREC", Kind::Float, 10),
        other("ADVREC", Kind::Float, 10),
        other("NOT_PAYBILL", Kind::Float, 11),
        text("REC_KIND", 10, "", 10),
        text("FRI_KIND", 10, "", 10),
        text("CLOSE_ACC", 10, "", 10),
        other("CLOSE_ACCDATE", Kind::Integer, 13),
        other("REC_DAY", Kind::Integer, 10),
        text("STATE", 10, "", 10),
        text("PRICE_FLAG", 1, "", 10),
        text("CR_DATE", 10, "", 10),
        text("REMARK", 200, "", 200),
        text("CHG_DATE", 10, "", 10),
        text("CHG_USER", 10, "", 10),
        text("FREIGHT", 50, "", 50),
        other("U_DIS", Kind::Float, 10),
        text("HEAD_NO", 10, "", 10),
        text("ACC_ID", 20, "", 20),
        text("ACC_ADVPR", 20, "", 20),
        text("ACC_BILL", 20, "", 20),
        other("SMEMO1", Kind::Memo, 10),
        text("TRAN_TYPEWEEK", 2, "", 13),
        text("TRAN_TYPEMONTH", 2, "", 14),
        text("CUST_ID2", 20, "", 20),
        text("CUST_IDAC", 10, "", 10),
        other("ACC_LIMIT_DAY", Kind::Float, 13),
        text("ACC_CASH", 20, "", 20),
        text("ACC_TAX", 20, "", 20),
        text("ACC_SALIN", 20, "", 20),
        text("ACC_SALBK", 20, "", 20),
        text("ACC_DIS", 20, "", 20),
        text("ACC_D", 20, "", 20),
        text("CHRCODE", 25, "", 25),
    };
    return record;
}

void declareFields(ds::ClientDataSet& customers)
{
    for (const auto& definition : fields())
        customers.addField(definition);
}

QStringList gridColumns()
{
    QStringList lines;
    for (const auto& field : fields())
        lines << QStringLiteral("%1\t%2\t%3\t\t")
                     .arg(field.name)
                     .arg(field.displayWidth)
                     .arg(field.displayLabel.isEmpty() ? field.name : field.displayLabel);
    return lines;
}

} // namespace CustomerRecord
