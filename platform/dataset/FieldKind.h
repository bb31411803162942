#pragma once

#include "dbx/DriverApi.h"

#include <QString>

namespace ds {

/// What a column of a data set holds, in the data set's own terms (whatever the database
/// driver that filled it calls it).
enum class FieldKind {
    Text,      ///< text of at most `size` code-page bytes
    FixedText, ///< text blank-padded to `size` bytes
    Memo,      ///< text without a size
    Blob,      ///< bytes without a size
    Float,     ///< a double-precision number
    Integer,   ///< a 32-bit (or smaller) signed number
    LargeInt,  ///< a 64-bit signed number
    Decimal,   ///< a fixed-point number with `scale` digits after the point, kept exactly
    Date,
    Time,
    Timestamp,
    Boolean,
    Unknown, ///< a kind the data set does not know; its values are kept as text
};

/// A column of a data set's rows: every column the command returned, shown by a field or not.
struct ColumnDefinition
{
    QString name;
    FieldKind kind = FieldKind::Unknown;
    int size = 0;  ///< code-page bytes, for Text and FixedText
    int scale = 0; ///< digits after the point, for Decimal
};

/// The data set's kind for what a driver's column holds.
FieldKind fieldKindOf(dbx::driver::ColumnKind kind);
/// The kind's name in the data set's messages ("String", "Float", "BCD", "Memo", ...): the
/// database layer's name of the column kind it stands for.
QString fieldKindName(FieldKind kind);

} // namespace ds
