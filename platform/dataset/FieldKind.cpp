#include "dataset/FieldKind.h"

namespace ds {

QString fieldKindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return QStringLiteral("String");
    case FieldKind::FixedText:
        return QStringLiteral("FixedChar");
    case FieldKind::Memo:
        return QStringLiteral("Memo");
    case FieldKind::Blob:
        return QStringLiteral("Blob");
    case FieldKind::Float:
        return QStringLiteral("Float");
    case FieldKind::Integer:
        return QStringLiteral("Integer");
    case FieldKind::LargeInt:
        return QStringLiteral("LargeInt");
    case FieldKind::Decimal:
        return QStringLiteral("BCD");
    case FieldKind::Date:
        return QStringLiteral("Date");
    case FieldKind::Time:
        return QStringLiteral("Time");
    case FieldKind::Timestamp:
        return QStringLiteral("TimeStamp");
    case FieldKind::Boolean:
        return QStringLiteral("Boolean");
    case FieldKind::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

} // namespace ds
