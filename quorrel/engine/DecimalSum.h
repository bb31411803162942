#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace quorrel {

/// Adds numbers written as decimal text ("-12.50"), as a data file keeps its decimal columns,
/// exactly and whatever their size. The total has as many decimals as the most precise value.
class DecimalSum
{
public:
    /// Adds text; false, and nothing added, when it is no plain decimal number (1e5, 1,000, "").
    bool add(QStringView text);
    /// The total as decimal text ("12345678901234.5680"); "0" when nothing was added.
    QString text() const;

private:
    using Digits = std::vector<std::uint8_t>; ///< least significant first, scaled by 10^m_scale

    void rescale(int scale);

    Digits m_positive;
    Digits m_negative;
    int m_scale = 0;
};

} // namespace quorrel
