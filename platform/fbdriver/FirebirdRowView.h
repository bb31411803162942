#pragma once

#include "DriverInterface.h"

#include <string>
#include <vector>

namespace Firebird {
class IUtil;
}

namespace fbdriver {

/// Where one column's value lies in the fetch buffer and how it is read.
struct FetchColumn
{
    dbx::driver::ColumnKind kind = dbx::driver::ColumnKind::Other;
    unsigned type = 0; ///< the SQL type in the fetch message (a memo may arrive as SQL_VARYING)
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned length = 0;
    int scale = 0;        ///< decimal digits after the point
    bool viaBlob = false; ///< the value is read through its blob into the row's blob texts
};

/// One row as it lies in the fetch buffer: the values are read from there on demand.
class FirebirdRowView final : public dbx::driver::RowView
{
public:
    FirebirdRowView(Firebird::IUtil* util, const std::vector<FetchColumn>& columns,
                    const unsigned char* buffer, const std::vector<std::string>& blobTexts, bool trimChar)
        : m_util(util), m_columns(columns), m_buffer(buffer), m_blobTexts(blobTexts), m_trimChar(trimChar)
    {}

    bool isNull(int column) const override;
    std::string_view bytes(int column) const override;
    double toDouble(int column) const override;
    std::int64_t toInt64(int column) const override;
    std::string toText(int column) const override;

private:
    const FetchColumn& at(int column) const;
    std::int64_t integer(const FetchColumn& column) const;
    std::string dateText(const unsigned char* value) const;
    std::string timeText(const unsigned char* value) const;

    Firebird::IUtil* m_util;
    const std::vector<FetchColumn>& m_columns;
    const unsigned char* m_buffer;
    const std::vector<std::string>& m_blobTexts;
    bool m_trimChar;
};

} // namespace fbdriver
