#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

/// A saved data set as the program hands it to the previewer (temp.cds, temp2.cds), written
/// through the program's own writer (exchange::ExchangeWriter) from plain lists, so that the
/// previewer is tested on files that no code of its own made.
struct ExchangeFile
{
    QStringList names;
    QStringList kinds; ///< "text", "memo", "integer", "float", "decimal", "date", ...; "text" where missing
    QList<int> sizes;  ///< text sizes in bytes; 0 where missing
    QList<QVariantList> rows; ///< values: null, int or long long, double, byte array (a blob), else text

    /// Writes the file, replacing one that is there; returns the failure, empty on success.
    QString write(const QString& path) const;
};
