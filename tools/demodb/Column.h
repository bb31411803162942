#pragma once

#include <QDate>
#include <QString>

#include <variant>
#include <vector>

namespace demodb {

enum class ColumnKind { Char, Text, Memo, Float, Integer, Date };

/// One column of a demo table; size counts Big5 bytes for Char and Text.
struct Column
{
    const char* name;
    ColumnKind kind;
    int size = 0;
};

/// A cell: null, text, float, integer or date.
using Value = std::variant<std::monostate, QString, double, int, QDate>;
using Row = std::vector<Value>;

} // namespace demodb
