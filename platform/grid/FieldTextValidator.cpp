/*
 * Picks one rule from the field's kind and size at construction and applies it to each text
 * offered. The field is not kept, so a later change to it has no effect here.
 */
#include "grid/FieldTextValidator.h"

#include "core/Big5Codec.h"
#include "dataset/Field.h"

namespace grid {

FieldTextValidator::FieldTextValidator(const ds::Field& field, QObject* parent) : QValidator(parent)
{
    switch (field.kind()) {
    case ds::FieldKind::Text:
        if (field.size() > 0) {
            m_rule = Rule::TextSize;
            m_size = field.size();
        }
        break;
    case ds::FieldKind::Float:
        m_rule = Rule::FloatChars;
        break;
    case ds::FieldKind::Integer:
        m_rule = Rule::IntegerChars;
        break;
    default:
        break;
    }
}

QValidator::State FieldTextValidator::validate(QString& input, int&) const
{
    const auto onlyOf = [&input](QLatin1String allowed) {
        for (QChar c : std::as_const(input))
            if (!allowed.contains(c))
                return false;
        return true;
    };
    switch (m_rule) {
    case Rule::Any:
        return Acceptable;
    case Rule::TextSize:
        // Double-byte characters count twice: with size 4, two fit and a third is refused.
        return kovrin::Big5Codec::fittingLength(input, m_size) == input.size() ? Acceptable : Invalid;
    case Rule::FloatChars:
        // Characters are checked, not their order, so the half-typed "-" or "1e" passes, as does
        // an empty text.
        return onlyOf(QLatin1String("+-0123456789.eE")) ? Acceptable : Invalid;
    case Rule::IntegerChars:
        return onlyOf(QLatin1String("+-0123456789")) ? Acceptable : Invalid;
    }
    return Acceptable;
}

} // namespace grid
