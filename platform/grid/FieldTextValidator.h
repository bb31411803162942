#pragma once

#include <QValidator>

namespace ds {
class Field;
}

namespace grid {

/// Lets into an editor only what a field can take as typed text: at most the field's size in
/// Big5 bytes for a text field, only the characters of a number for a number field.
class FieldTextValidator : public QValidator
{
    Q_OBJECT

public:
    explicit FieldTextValidator(const ds::Field& field, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

private:
    enum class Rule { Any, TextSize, FloatChars, IntegerChars };
    Rule m_rule = Rule::Any;
    int m_size = 0;
};

} // namespace grid
