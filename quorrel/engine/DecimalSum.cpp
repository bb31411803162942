/*
 * Sums decimal text exactly by keeping two running magnitudes, one for positive and one for
 * negative values, as digit vectors. Each accepted value is parsed, both magnitudes are brought to
 * the larger scale, and the value's digits are added to the one its sign picks. The signs meet
 * only when the total is asked for: the smaller magnitude is subtracted from the larger in copies,
 * so adding can go on afterwards.
 */
#include "quorrel/engine/DecimalSum.h"

#include <algorithm>

namespace quorrel {

namespace {

using Digits = std::vector<std::uint8_t>;

void addTo(Digits& total, const Digits& value)
{
    if (total.size() < value.size())
        total.resize(value.size(), 0);
    int carry = 0;
    // Stops once value is used up and no carry is left. 999 + 1 carries through all three digits
    // and leaves a 1 that becomes the fourth.
    for (std::size_t i = 0; i < total.size() && (i < value.size() || carry); ++i) {
        const int digit = total[i] + (i < value.size() ? value[i] : 0) + carry;
        total[i] = std::uint8_t(digit % 10);
        carry = digit / 10;
    }
    if (carry)
        total.push_back(std::uint8_t(carry));
}

void trim(Digits& digits)
{
    while (!digits.empty() && digits.back() == 0)
        digits.pop_back();
}

/// Below zero when a < b; both trimmed.
int compare(const Digits& a, const Digits& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

/// larger - smaller, where larger >= smaller.
Digits difference(Digits larger, const Digits& smaller)
{
    int borrow = 0;
    for (std::size_t i = 0; i < larger.size(); ++i) {
        int digit = larger[i] - (i < smaller.size() ? smaller[i] : 0) - borrow;
        // 5 - 7 gives -2, so 1 is borrowed and 8 stored. Nothing is left borrowed at the end
        // because larger >= smaller.
        borrow = digit < 0;
        larger[i] = std::uint8_t(digit + 10 * borrow);
    }
    trim(larger);
    return larger;
}

} // namespace

bool DecimalSum::add(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.left(point);
    const QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // One side of the point may be empty ("5.", ".5") but not both. This comes before rescale() so
    // that a refused text changes nothing.
    if (whole.size() + fraction.size() == 0 || !std::all_of(whole.begin(), whole.end(), isDigit) ||
        !std::all_of(fraction.begin(), fraction.end(), isDigit))
        return false;
    rescale(std::max(m_scale, int(fraction.size())));
    // At scale 3, "-12.5" becomes 0, 0, 5, 2, 1.
    Digits value(std::size_t(m_scale - fraction.size()), 0); // the value scaled by 10^m_scale
    for (qsizetype i = fraction.size(); i-- > 0;)
        value.push_back(std::uint8_t(fraction[i].unicode() - u'0'));
    for (qsizetype i = whole.size(); i-- > 0;)
        value.push_back(std::uint8_t(whole[i].unicode() - u'0'));
    addTo(negative ? m_negative : m_positive, value);
    return true;
}

void DecimalSum::rescale(int scale)
{
    // Zeros at the low end multiply by ten each. scale must not be below m_scale, or the unsigned
    // count would wrap.
    for (Digits* digits : {&m_positive, &m_negative})
        digits->insert(digits->begin(), std::size_t(scale - m_scale), 0);
    m_scale = scale;
}

QString DecimalSum::text() const
{
    Digits positive = m_positive, negative = m_negative;
    // compare() goes by length first, so zeros at the top would make a number look larger than it
    // is.
    trim(positive);
    trim(negative);
    const bool below = compare(positive, negative) < 0;
    Digits total = below ? difference(negative, positive) : difference(positive, negative);
    // At least one digit before the point.
    total.resize(std::max(total.size(), std::size_t(m_scale) + 1), 0);
    QString result = below ? QStringLiteral("-") : QString();
    for (std::size_t i = total.size(); i-- > 0;) {
        result += QChar(u'0' + total[i]);
        if (i == std::size_t(m_scale) && m_scale > 0)
            result += QLatin1Char('.');
    }
    return result;
}

} // namespace quorrel
