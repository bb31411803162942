#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

/// A saved data set as the program hands it to the previewer (temp.cds, temp2.cds), written
/// straight through SQLite's C API in the exchange layout, so the layouts are tested on files
/// that no code of the previewer made.
struct ExchangeFile
{
    QStringList names;
    QStringList kinds; ///< "text", "memo", "integer", "float", "date"; "text" where missing
    QList<int> sizes;  ///< text sizes in bytes; 0 where missing
    QList<QVariantList> rows;

    /// Writes the file, replacing one that is there; returns the failure, empty on success.
    QString write(const QString& path) const;
};
