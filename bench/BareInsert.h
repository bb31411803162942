#pragma once

#include "dataset/ClientDataSet.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

/// The customer list's rows as a bare program would hand them to SQLite: every value already in
/// its SQLite form (texts in UTF-8).
struct BareRows
{
    struct Cell
    {
        enum Type : unsigned char { Null, Integer, Real, Text } type = Null;
        union {
            qint64 integer;
            double real;
            struct
            {
                quint32 offset;
                quint32 length;
            } text;
        };
    };
    int columns = 0;
    std::vector<Cell> cells;
    std::string text;
    QStringList names;
    QList<ds::FieldKind> kinds;
};

/// Every row and column of list, made ready for bareInsert().
BareRows bareRowsOf(const ds::ClientDataSet& list);

/// The bare program that saving the list is measured against: a new SQLite file at path, the
/// same settings as the exchange writer's, one transaction, one prepared statement. Returns its
/// seconds; throws kovrin::Exception.
double bareInsert(const BareRows& rows, const QString& path);
