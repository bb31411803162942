/*
 * Translates column kinds between the driver and the data set through one table, searched in
 * either direction. Names are not kept here: a data set kind is turned back into its column kind
 * and named by the database layer.
 */
#include "dataset/FieldKind.h"

#include "dbx/ColumnKindNames.h"

namespace ds {
namespace {

using ColumnKind = dbx::driver::ColumnKind;

struct KindPair
{
    ColumnKind column;
    FieldKind field;
};

// Each kind of a driver's column beside the data set's kind for it: one pairing, read both ways.
constexpr KindPair kKindPairs[] = {
    {ColumnKind::Text, FieldKind::Text},           {ColumnKind::FixedText, FieldKind::FixedText},
    {ColumnKind::Memo, FieldKind::Memo},           {ColumnKind::Blob, FieldKind::Blob},
    {ColumnKind::Float, FieldKind::Float},         {ColumnKind::Integer, FieldKind::Integer},
    {ColumnKind::BigInt, FieldKind::LargeInt},     {ColumnKind::Fixed, FieldKind::Decimal},
    {ColumnKind::Date, FieldKind::Date},           {ColumnKind::Time, FieldKind::Time},
    {ColumnKind::Timestamp, FieldKind::Timestamp}, {ColumnKind::Boolean, FieldKind::Boolean},
    {ColumnKind::Other, FieldKind::Unknown},
};

} // namespace

FieldKind fieldKindOf(ColumnKind kind)
{
    for (const KindPair& pair : kKindPairs)
        if (pair.column == kind)
            return pair.field;
    // A column kind without a pair in the table is treated as Unknown, whose values are kept as
    // text.
    return FieldKind::Unknown;
}

QString fieldKindName(FieldKind kind)
{
    for (const KindPair& pair : kKindPairs)
        if (pair.field == kind)
            return dbx::columnKindName(pair.column);
    // Reached only by a kind missing from the table.
    return dbx::columnKindName(ColumnKind::Other);
}

} // namespace ds
