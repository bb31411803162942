/*
 * Translates field kinds to their stored names and back through one table, so the two directions
 * cannot disagree.
 */
#include "exchange/ExchangeFormat.h"

#include <array>
#include <utility>

namespace exchange {

namespace {
// A new kind needs a pair here and a larger count; without one kindName returns a null string for
// it.
constexpr std::array<std::pair<FieldKind, const char*>, 9> kindNames{{
    {FieldKind::Text, "text"},
    {FieldKind::Memo, "memo"},
    {FieldKind::Integer, "integer"},
    {FieldKind::Float, "float"},
    {FieldKind::Decimal, "decimal"},
    {FieldKind::Date, "date"},
    {FieldKind::Time, "time"},
    {FieldKind::Timestamp, "timestamp"},
    {FieldKind::Blob, "blob"},
}};
} // namespace

QString kindName(FieldKind kind)
{
    for (const auto& [k, name] : kindNames) {
        if (k == kind)
            return QString::fromLatin1(name);
    }
    return {};
}

// Case counts: "text" is known, "Text" is not. On false *kind keeps its value.
bool kindFromName(const QString& name, FieldKind* kind)
{
    for (const auto& [k, n] : kindNames) {
        if (name == QLatin1String(n)) {
            *kind = k;
            return true;
        }
    }
    return false;
}

} // namespace exchange
