/*
 * Packs rows of optional byte strings into large shared blocks and reads cells back from a row's
 * address. A Builder encodes cells one after another, store copies the finished run into the
 * current block, and the address it returns is what cell and cells walk. A row holds neither a
 * cell count nor its own length, so readers must ask only for cells that were added.
 */
#include "dataset/RowStore.h"

#include <cstring>

namespace ds {
namespace {

// Low seven bits go first, and the high bit says more follow: a 300-byte cell has prefix 301,
// stored as AD 02.
void appendVarint(std::string& out, std::size_t value)
{
    while (value >= 0x80) {
        out.push_back(char((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(char(value));
}

std::size_t readVarint(const char*& p)
{
    std::size_t value = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*p++);
        value |= std::size_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
        shift += 7;
    }
}

} // namespace

void RowStore::Builder::add(std::string_view bytes)
{
    // The + 1 keeps an empty text (prefix 1) apart from a null (prefix 0).
    appendVarint(m_bytes, bytes.size() + 1);
    m_bytes.append(bytes);
}

void RowStore::Builder::add(const CellValue& cell)
{
    if (cell)
        add(std::string_view(cell->constData(), std::size_t(cell->size())));
    else
        addNull();
}

const char* RowStore::store(const Builder& row)
{
    const std::size_t size = row.m_bytes.size();
    // A row never spans two blocks, so the old block's tail is given up; a row above 256 KB gets a
    // block of its own size. Blocks never move, so addresses hold until clear.
    if (size > m_free) {
        const std::size_t blockSize = std::max(size, kBlockSize);
        m_blocks.push_back(std::make_unique<char[]>(blockSize));
        m_next = m_blocks.back().get();
        m_free = blockSize;
    }
    char* at = m_next;
    std::memcpy(at, row.m_bytes.data(), size);
    m_next += size;
    m_free -= size;
    m_used += size;
    return at;
}

void RowStore::clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_free = 0;
    m_next = nullptr;
    m_used = 0;
}

std::optional<std::string_view> RowStore::cell(const char* row, int index)
{
    if (!row)
        return std::nullopt;
    const char* p = row;
    for (int i = 0; i < index; ++i) {
        const std::size_t n = readVarint(p);
        if (n > 0)
            p += n - 1;
    }
    const std::size_t n = readVarint(p);
    if (n == 0)
        return std::nullopt;
    return std::string_view(p, n - 1);
}

void RowStore::cells(const char* row, std::vector<std::optional<std::string_view>>& out)
{
    const char* p = row;
    for (auto& cell : out) {
        if (!p) {
            cell.reset();
            continue;
        }
        const std::size_t n = readVarint(p);
        if (n == 0) {
            cell.reset();
            continue;
        }
        cell = std::string_view(p, n - 1);
        p += n - 1;
    }
}

} // namespace ds
