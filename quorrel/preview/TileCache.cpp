/*
 * Keeps tiles in a list ordered by last use, with a hash of list iterators to find them. List,
 * hash and byte total must change together.
 */
#include "quorrel/preview/TileCache.h"

namespace quorrel {

const QImage* TileCache::find(const TileKey& key)
{
    const auto found = m_index.constFind(key);
    if (found == m_index.cend())
        return nullptr;
    // Splicing moves the node without invalidating iterators, so the hash needs no update.
    m_entries.splice(m_entries.begin(), m_entries, *found);
    // The pointer leads into the list and dies when its entry is replaced, trimmed or cleared.
    return &m_entries.front().second;
}

void TileCache::insert(const TileKey& key, const QImage& image)
{
    if (const auto found = m_index.constFind(key); found != m_index.cend()) {
        m_bytes -= (*found)->second.sizeInBytes();
        m_entries.erase(*found);
    }
    m_entries.emplace_front(key, image);
    m_index.insert(key, m_entries.begin());
    m_bytes += image.sizeInBytes();
    trim();
}

void TileCache::clear()
{
    m_entries.clear();
    m_index.clear();
    m_bytes = 0;
}

void TileCache::setBudget(qsizetype bytes)
{
    m_budget = bytes;
    trim();
}

void TileCache::trim()
{
    // The newest tile always stays, however small the budget.
    while (m_bytes > m_budget && m_entries.size() > 1) {
        m_bytes -= m_entries.back().second.sizeInBytes();
        m_index.remove(m_entries.back().first);
        m_entries.pop_back();
    }
}

} // namespace quorrel
