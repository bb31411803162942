#pragma once

#include <QHash>
#include <QImage>

#include <list>

namespace quorrel {

/// One square piece of one page at the view's current zoom.
struct TileKey
{
    int page = 0;
    int row = 0;
    int column = 0;

    friend bool operator==(const TileKey&, const TileKey&) = default;
};

inline size_t qHash(const TileKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.page, key.row, key.column);
}

/// The painted tiles, the least recently used dropped first once they pass a budget in bytes.
class TileCache
{
public:
    explicit TileCache(qsizetype budgetBytes) : m_budget(budgetBytes) {}

    /// The tile's picture, marked as just used; nullptr when it is not here.
    const QImage* find(const TileKey& key);
    bool contains(const TileKey& key) const { return m_index.contains(key); }
    void insert(const TileKey& key, const QImage& image);
    void clear();

    void setBudget(qsizetype bytes);
    qsizetype budget() const { return m_budget; }
    qsizetype bytes() const { return m_bytes; }
    qsizetype count() const { return m_index.size(); }

private:
    using Entry = std::pair<TileKey, QImage>;
    void trim();

    std::list<Entry> m_entries; // most recently used first
    QHash<TileKey, std::list<Entry>::iterator> m_index;
    qsizetype m_bytes = 0;
    qsizetype m_budget;
};

} // namespace quorrel
