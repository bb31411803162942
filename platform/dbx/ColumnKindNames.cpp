/*
 * Maps each column kind to a fixed, untranslated word for messages; some differ from the
 * enumerator, as Fixed gives BCD and BigInt gives LargeInt.
 */
#include "dbx/ColumnKindNames.h"

namespace dbx {

QString columnKindName(driver::ColumnKind kind)
{
    using K = driver::ColumnKind;
    // Without a default label, compilers can warn when a new kind is not handled; Other and any
    // value outside the enumeration end as Unknown.
    switch (kind) {
    case K::Text:
        return QStringLiteral("String");
    case K::FixedText:
        return QStringLiteral("FixedChar");
    case K::Memo:
        return QStringLiteral("Memo");
    case K::Blob:
        return QStringLiteral("Blob");
    case K::Float:
        return QStringLiteral("Float");
    case K::Integer:
        return QStringLiteral("Integer");
    case K::BigInt:
        return QStringLiteral("LargeInt");
    case K::Fixed:
        return QStringLiteral("BCD");
    case K::Date:
        return QStringLiteral("Date");
    case K::Time:
        return QStringLiteral("Time");
    case K::Timestamp:
        return QStringLiteral("TimeStamp");
    case K::Boolean:
        return QStringLiteral("Boolean");
    case K::Other:
        break;
    }
    return QStringLiteral("Unknown");
}

} // namespace dbx
