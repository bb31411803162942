/*
 * Builds SQL script text for the test databases; nothing here runs it. Each builder returns whole
 * statements, so scripts are joined by plain concatenation. Values passed in go through literal(),
 * which keeps NULL apart from the empty string. fiveCustomers() joins the pieces in the order they
 * depend on each other: table, trigger, rows.
 */
#include "CustomerTables.h"

namespace CustomerTables {

QString literal(const QString& value)
{
    // Null is tested before anything else because an empty but non-null string must come out as ''
    // and not as NULL.
    if (value.isNull())
        return QStringLiteral("NULL");
    QString quoted = value;
    // Inner quotes are doubled before the outer pair is added; the other order would double the
    // delimiters too. O'Neil becomes 'O''Neil'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString createCustomer()
{
    return QStringLiteral(R"(
CREATE TABLE CUSTOMER (
  SELECT_YN CHAR(1), SMEMO2 BLOB SUB_TYPE TEXT, CUST_ID VARCHAR(10) NOT NULL PRIMARY KEY,
  CUST_NAME VARCHAR(50), CUST_SNAME VARCHAR(20), INVO_HEAD VARCHAR(50), CUST_CLASSID VARCHAR(10),
  CUST_CLASSNAME VARCHAR(20), BOSS VARCHAR(20), TEL_1 VARCHAR(20), TEL_2 VARCHAR(20), E_MAIL VARCHAR(50),
  FAX VARCHAR(20), BUSINESS_NUM VARCHAR(10), BUSINESS_ADD VARCHAR(60), MAIL_NUM VARCHAR(5),
  CORP_ADD VARCHAR(60), FREI_ADD VARCHAR(60), BILL_ADD VARCHAR(60), CON_MAN VARCHAR(20),
  CON_PHONE VARCHAR(20), CON_MPHONE VARCHAR(20), SALES_ID VARCHAR(10), SALES_NAME VARCHAR(20),
  CASH_DISCOUNT DOUBLE PRECISION, TAX_KIND VARCHAR(10), BANK_ID VARCHAR(20), BANK_NAME VARCHAR(50),
  ACC_UPPER DOUBLE PRECISION, BILL_UPPER DOUBLE PRECISION, BEFORE_NOTREC DOUBLE PRECISION,
  BEFORE_ADVREC DOUBLE PRECISION, NOTREC DOUBLE PRECISION, ADVREC DOUBLE PRECISION,
  NOT_PAYBILL DOUBLE PRECISION, REC_KIND VARCHAR(10), FRI_KIND VARCHAR(10), CLOSE_ACC VARCHAR(10),
  CLOSE_ACCDATE INTEGER, REC_DAY INTEGER, STATE VARCHAR(10), PRICE_FLAG VARCHAR(1), CR_DATE VARCHAR(10),
  REMARK VARCHAR(200), CHG_DATE VARCHAR(10), CHG_USER VARCHAR(10), FREIGHT VARCHAR(50),
  U_DIS DOUBLE PRECISION, HEAD_NO VARCHAR(10), ACC_ID VARCHAR(20), ACC_ADVPR VARCHAR(20),
  ACC_BILL VARCHAR(20), SMEMO1 BLOB SUB_TYPE TEXT, TRAN_TYPEWEEK VARCHAR(2), TRAN_TYPEMONTH VARCHAR(2),
  CUST_ID2 VARCHAR(20), CUST_IDAC VARCHAR(10), ACC_LIMIT_DAY DOUBLE PRECISION, ACC_CASH VARCHAR(20),
  ACC_TAX VARCHAR(20), ACC_SALIN VARCHAR(20), ACC_SALBK VARCHAR(20), ACC_DIS VARCHAR(20),
  ACC_D VARCHAR(20), CHRCODE VARCHAR(25),
  LAST_VISIT DATE, POINTS INTEGER
);
)");
}

QString insertCustomer(const QString& id, const QString& name, const QString& flag, const QString& memo)
{
    // The four-argument arg() fills all places in one pass, so a value that itself contains %1
    // stays as it is, where chained calls would substitute into it. The arguments follow the
    // column list, flag and memo first, not the parameter order.
    return QStringLiteral(
               "INSERT INTO CUSTOMER (SELECT_YN, SMEMO2, CUST_ID, CUST_NAME, TEL_1, MAIL_NUM, CORP_ADD, "
               "CASH_DISCOUNT, REC_DAY, SMEMO1, LAST_VISIT, POINTS) VALUES (%1, %2, %3, %4, "
               "'02-2345-6789', '110', '臺北市信義區松仁路100號', 0.95, 25, '舊備註', '2026-11-30', 120);\n")
        .arg(literal(flag), literal(memo), literal(id), literal(name));
}

QString refuseMemoTrigger()
{
    // The trigger body contains semicolons, so SET TERM makes ^ end the statement until the body
    // is complete. The trigger fires on updates only, so inserts pass; a NULL memo makes the
    // comparison unknown and raises nothing.
    return QStringLiteral(R"(
CREATE EXCEPTION REFUSED 'refused by the database';
SET TERM ^ ;
CREATE TRIGGER REFUSE_MEMO FOR CUSTOMER BEFORE UPDATE AS
BEGIN
  IF (NEW.SMEMO2 = 'refuse me') THEN EXCEPTION REFUSED;
END^
SET TERM ; ^
COMMIT;
)");
}

QString fiveCustomers()
{
    // The trigger script ends with COMMIT, so the table and trigger are committed before the first
    // insert. C002 takes the null defaults for flag and memo, while C004 passes empty, non-null
    // strings that become ''.
    return createCustomer() + refuseMemoTrigger() +
           insertCustomer(QStringLiteral("C001"), QStringLiteral("台灣精密工業股份有限公司"),
                          QStringLiteral("Y"), QStringLiteral("老客戶")) +
           insertCustomer(QStringLiteral("C002"), QStringLiteral("陳美玲")) +
           insertCustomer(QStringLiteral("C003"), QStringLiteral("永豐五金行"), QStringLiteral("N"),
                          QString()) +
           insertCustomer(QStringLiteral("C004"), QStringLiteral("林志明"), QStringLiteral(""),
                          QStringLiteral("")) +
           insertCustomer(QStringLiteral("C005"), QStringLiteral("大同文具"), QStringLiteral("y"), QString());
}

QString createStoreChoice(int columns, const QList<QStringList>& rows)
{
    QStringList defs;
    // Names count from zero, so index 13 is the 14th column; two columns give "C0 VARCHAR(60), C1
    // VARCHAR(60)".
    for (int i = 0; i < columns; ++i)
        defs << QStringLiteral("C%1 %2").arg(i).arg(i == 13 ? QStringLiteral("BLOB SUB_TYPE TEXT")
                                                            : QStringLiteral("VARCHAR(60)"));
    QString sql =
        QStringLiteral("CREATE TABLE STORE_CHOISE (%1);\nCOMMIT;\n").arg(defs.join(QStringLiteral(", ")));
    for (const QStringList& row : rows) {
        QStringList values;
        for (const QString& v : row)
            values << literal(v);
        // The INSERT names no columns, so a row must hold one value for each table column, in the
        // order C0, C1 and so on.
        sql +=
            QStringLiteral("INSERT INTO STORE_CHOISE VALUES (%1);\n").arg(values.join(QStringLiteral(", ")));
    }
    return sql;
}

} // namespace CustomerTables
