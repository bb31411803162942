/*
 * Copies the first row of a query, column by column by position, into a one-row data set, turning
 * each value into text on the way: bytes are decoded through the query's connection, and doubles
 * are printed with up to 15 significant digits.
 */
#include "print/StoreChoice.h"

#include "core/Exception.h"
#include "dataset/ClientDataSet.h"
#include "dbx/SqlConnection.h"
#include "dbx/SqlQuery.h"

namespace StoreChoice {
namespace {

constexpr int kFieldCount = 26;
constexpr int kMemoField = 13;
constexpr int kTextSize = 50;

void defineFields(ds::ClientDataSet& record)
{
    for (int i = 0; i < kFieldCount; ++i) {
        ds::Field::Definition def;
        def.name = QStringLiteral("Field%1").arg(i);
        def.kind = i == kMemoField ? ds::FieldKind::Memo : ds::FieldKind::Text;
        def.size = i == kMemoField ? 0 : kTextSize;
        record.addField(def);
    }
    record.createDataSet();
}

bool isBlob(dbx::driver::ColumnKind kind)
{
    return kind == dbx::driver::ColumnKind::Memo || kind == dbx::driver::ColumnKind::Blob;
}

} // namespace

void fill(ds::ClientDataSet& record, dbx::SqlQuery& query)
{
    record.close();
    // Field definitions outlast close(), so a refill only recreates the data set; defining them
    // again would repeat Field0 to Field25.
    if (record.fieldCount() == 0)
        defineFields(record);
    else
        record.createDataSet();

    query.close();
    query.clearSql();
    query.setSql(QStringLiteral("SELECT * FROM STORE_CHOISE "));
    query.open();

    record.edit(); // the record is empty, so this inserts its one row
    // With an empty table each value is an invalid QVariant, which counts as null: blob columns
    // get empty text, the others are cleared, and the row is still posted.
    const bool hasRow = query.rowCount() > 0;
    for (int i = 0; i < query.fieldCount(); ++i) {
        // With 26 fields, a 27th column (i = 26) throws here, after the earlier fields are set but
        // before the row is posted.
        if (i >= record.fieldCount())
            throw kovrin::EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        ds::Field& field = record.field(i);
        const QVariant value = hasRow ? query.value(0, i) : QVariant();
        // Tested before the column's kind, because toString() would read a byte array as UTF-8.
        if (value.typeId() == QMetaType::QByteArray) {
            // A binary blob: sites keep text in the code page there too.
            const QByteArray bytes = value.toByteArray();
            field.setAsString(
                query.connection()->decode(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
        } else if (isBlob(query.columns()[std::size_t(i)].kind))
            field.setAsString(value.toString()); // a blob always arrives as text, empty when null
        else if (value.isNull())
            field.clear();
        else if (value.typeId() == QMetaType::Double)
            field.setAsString(QString::number(value.toDouble(), 'g', 15));
        else
            field.setAsString(value.toString());
    }
    record.post();
}

} // namespace StoreChoice
