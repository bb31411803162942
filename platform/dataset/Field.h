#pragma once

#include "dataset/FieldKind.h"

#include <QString>

#include <optional>

namespace ds {

class ClientDataSet;

/// A field of a data set: a named, typed view on one column of its rows, with the settings
/// that decide how the grid shows it.
class Field
{
public:
    /// kind is one of Text, Memo, Float and Integer.
    struct Definition
    {
        QString name;
        FieldKind kind = FieldKind::Text;
        int size = 0; ///< Big5 bytes, for text fields
        bool required = false;
        QString displayLabel;
        int displayWidth = 0; ///< in characters; 0: from the size
    };

    Field(ClientDataSet& dataSet, Definition definition);

    const QString& name() const { return m_def.name; }
    FieldKind kind() const { return m_def.kind; }
    bool isNumeric() const { return m_def.kind == FieldKind::Float || m_def.kind == FieldKind::Integer; }
    /// The size in Big5 bytes: the declared one, or a narrower column's once opened.
    int size() const { return m_size; }
    bool required() const { return m_def.required; }
    /// The name shown to the operator: the display label, else the field's name.
    QString displayName() const { return m_def.displayLabel.isEmpty() ? m_def.name : m_def.displayLabel; }
    const QString& displayLabel() const { return m_def.displayLabel; }
    void setDisplayLabel(const QString& label) { m_def.displayLabel = label; }
    int displayWidth() const;
    void setDisplayWidth(int characters) { m_def.displayWidth = characters; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    /// The field's position among its data set's fields.
    int index() const;
    void setIndex(int position);
    /// The type name used in messages ("String", "Memo", "Float", "Integer").
    QString kindName() const;

    // Values of the data set's current row.
    bool isNull() const;
    QString asString() const;
    /// Sets the current row's value from text; the data set must be editing or inserting.
    /// Text is cut to the field's size; numbers must parse. Empty text clears a number.
    void setAsString(const QString& text);
    void clear();
    /// Whether the row being edited had a value written into this field since its edit began,
    /// even one equal to the value it had.
    bool isChanged() const;
    /// The value as loaded from the database; nothing for a row inserted in the list.
    std::optional<QString> oldAsString() const;

    ClientDataSet& dataSet() const { return m_dataSet; }
    /// The column of the data set's rows that this field shows; -1 while closed.
    int column() const { return m_column; }

private:
    friend class ClientDataSet;
    ClientDataSet& m_dataSet;
    Definition m_def;
    int m_size;
    int m_column = -1;
    bool m_visible = true;
    bool m_readOnly = false;
};

} // namespace ds
