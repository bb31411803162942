#pragma once

#include <QByteArray>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

/// A cell as stored: null, or bytes (texts in the data set's encoding, numbers in binary).
using CellValue = std::optional<QByteArray>;

/// A number's cell: the value's bytes in the machine's order.
template <typename T> std::string_view asBytes(const T& value)
{
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

/// The number a cell holds; bytes of another size read as 0.
template <typename T> T fromBytes(std::string_view bytes)
{
    T value{};
    if (bytes.size() == sizeof value)
        std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

/// Compact storage for the rows of a data set.
///
/// A row is one run of bytes inside large shared blocks: per cell a length prefix (a varint
/// of length + 1, 0 for null) followed by the cell's bytes. A hundred thousand rows of some
/// seventy cells then cost little more than their text.
class RowStore
{
public:
    /// Builds one row cell by cell, then stores it.
    class Builder
    {
    public:
        void clear() { m_bytes.clear(); }
        void addNull() { m_bytes.push_back('\0'); }
        void add(std::string_view bytes);
        void add(const CellValue& cell);

    private:
        friend class RowStore;
        std::string m_bytes;
    };

    const char* store(const Builder& row);
    void clear();
    std::size_t bytesUsed() const { return m_used; }

    /// Cell `index` of a stored row; nothing when it is null. A null row reads as all nulls.
    static std::optional<std::string_view> cell(const char* row, int index);
    /// The first out.size() cells of a stored row, in one pass.
    static void cells(const char* row, std::vector<std::optional<std::string_view>>& out);

private:
    static constexpr std::size_t kBlockSize = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_free = 0;
    char* m_next = nullptr;
    std::size_t m_used = 0;
};

} // namespace ds
