#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>

namespace demodb {

/// A small generator whose sequence depends on the seed alone (splitmix64), so a seed gives the
/// same customers with every compiler and standard library.
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    /// A number in [0, n).
    int below(int n) { return int(next() % quint64(n)); }
    /// A number in [low, high].
    int between(int low, int high) { return low + below(high - low + 1); }
    bool percent(int p) { return below(100) < p; }

    template <typename T, std::size_t N> const T& pick(const std::array<T, N>& items)
    {
        return items[std::size_t(below(int(N)))];
    }

private:
    quint64 m_state;
};

} // namespace demodb
