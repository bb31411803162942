/*
 * Builds the customer field definitions once from the table CustomerColumns::kColumns and derives
 * both the data set's fields and the grid's column lines from them, so the two keep the same
 * order.
 */
#include "data/CustomerRecord.h"

#include "data/CustomerColumns.h"
#include "dataset/ClientDataSet.h"

namespace CustomerRecord {
namespace {

ds::FieldKind fieldKind(CustomerColumns::Type type)
{
    using Type = CustomerColumns::Type;
    switch (type) {
    case Type::Char: // a CHAR column is shown by a text field as a VARCHAR is
    case Type::VarChar:
        return ds::FieldKind::Text;
    case Type::TextBlob:
        return ds::FieldKind::Memo;
    case Type::Double:
        return ds::FieldKind::Float;
    case Type::Integer:
        return ds::FieldKind::Integer;
    }
    // Reached by a type with no case above: it falls back to a text field.
    return ds::FieldKind::Text;
}

} // namespace

const std::vector<ds::Field::Definition>& fields()
{
    // Built at the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static const std::vector<ds::Field::Definition> record = [] {
        std::vector<ds::Field::Definition> definitions;
        definitions.reserve(CustomerColumns::kColumns.size());
        for (const CustomerColumns::Column& column : CustomerColumns::kColumns)
            definitions.push_back({QString::fromUtf8(column.name), fieldKind(column.type), column.size,
                                   column.required, QString::fromUtf8(column.label), column.width});
        return definitions;
    }();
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
    // A field X of width 10 without a label gives X, 10 and X again, each followed by a tab, then
    // one more tab.
    for (const auto& field : fields())
        lines << QStringLiteral("%1\t%2\t%3\t\t")
                     .arg(field.name)
                     .arg(field.displayWidth)
                     .arg(field.displayLabel.isEmpty() ? field.name : field.displayLabel);
    return lines;
}

} // namespace CustomerRecord
