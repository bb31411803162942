/*
 * Turns the lists of an ExchangeFile into a file: the field descriptions first, then the rows cell
 * by cell, then the commit. An unknown kind and an exchange::Error from the writer both come back
 * as the returned text.
 */
#include "ExchangeFile.h"

#include "exchange/ExchangeWriter.h"

#include <string>
#include <vector>

QString ExchangeFile::write(const QString& path) const
{
    std::vector<exchange::FieldDescription> fields;
    for (int i = 0; i < names.size(); ++i) {
        exchange::FieldDescription field;
        field.name = names[i];
        const QString kind = kinds.value(i, QStringLiteral("text"));
        // Kinds are checked before the writer is constructed, so an unknown one returns without
        // touching the path.
        if (!exchange::kindFromName(kind, &field.kind))
            return QStringLiteral("%1: field %2 has an unknown kind \"%3\"").arg(path, names[i], kind);
        field.size = sizes.value(i, 0);
        fields.push_back(field);
    }
    try {
        exchange::ExchangeWriter writer(path);
        writer.begin(fields);
        std::vector<std::string> texts(fields.size()); // alive until their row is written
        for (const QVariantList& row : rows) {
            for (int i = 0; i < names.size(); ++i) {
                // The value's own type picks the setter, not the field's kind. A row shorter than
                // names yields invalid variants here and so nulls. In Qt 6 a variant holding a
                // null QString is not itself null, so it is written as empty text.
                const QVariant value = row.value(i);
                if (value.isNull()) {
                    writer.setNull(i);
                } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
                    writer.setInteger(i, value.toLongLong());
                } else if (value.typeId() == QMetaType::Double) {
                    writer.setFloat(i, value.toDouble());
                } else if (value.typeId() == QMetaType::QByteArray) {
                    texts[std::size_t(i)] = value.toByteArray().toStdString();
                    writer.setBlob(i, texts[std::size_t(i)]);
                } else {
                    texts[std::size_t(i)] = value.toString().toStdString();
                    writer.setText(i, texts[std::size_t(i)]);
                }
            }
            writer.writeRow();
        }
        writer.commit();
    } catch (const exchange::Error& e) {
        return e.message();
    }
    return {};
}
