#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace exchange {
class ExchangeRows;
}

namespace quorrel {

/// Totals over every record of the print, for a context whose customers are only some of them
/// (the rows of one page).
class Totals
{
public:
    virtual ~Totals() = default;
    /// sum(customer.X) over every record, X being column of the rows read.
    virtual QString sum(int column) const = 0;
};

/// What a value is evaluated against: one customer (or none), the store record and the
/// numbers of the print.
struct ValueContext
{
    const exchange::ExchangeRows* customers = nullptr;
    int record = -1; ///< row in customers; -1 for none (empty rows, no data file)
    const exchange::ExchangeRows* store = nullptr;
    int seq = 0;
    int page = 0;
    int pages = 0;
    int count = 0;
    QDate date;
    const Totals* totals = nullptr; ///< when customers holds only some of the records
};

/// A template's text with ${...} fields, parsed once and evaluated per record.
///
///   ${customer.NAME}  ${store.Field3}  ${seq} ${page} ${pages} ${count} ${date} ${date_roc}
///   ${zip(x)} ${strip_zip(x)} ${first(x, y, ...)} ${sum(customer.NAME)} 'literal'
///   ${differ(a, b)} (a unless it equals b)  ${if(test, then[, else])} (then when test is not empty)
///   modifiers: ${x|default:text}  ${x|omit}  (leave out the line when x is empty)
class ValueText
{
public:
    enum class Source { Customer, Store };
    /// Maps a data field to its column in the rows read; throws Error naming the field.
    using FieldResolver = std::function<int(Source source, const QString& name)>;

    /// Parses text; throws Error with a message that the caller prefixes with the element.
    static ValueText parse(const QString& text, const FieldResolver& resolver);

    ValueText();
    ~ValueText();
    ValueText(const ValueText&);
    ValueText& operator=(const ValueText&);
    ValueText(ValueText&&) noexcept;
    ValueText& operator=(ValueText&&) noexcept;

    /// The text with its fields filled in. omitted is set when a field marked |omit is empty.
    QString evaluate(const ValueContext& context, bool* omitted = nullptr) const;
    bool isEmpty() const;
    /// Whether the text refers to the customer at all (an empty row shows none of it).
    bool usesCustomer() const;
    /// Whether the text shows the number of records (${count}).
    bool usesCount() const;

    struct Node;

private:
    struct Segment;
    /// Whether test holds for the field of any segment.
    bool anyField(bool (*test)(const Node& field)) const;
    std::vector<Segment> m_segments;
};

/// sum(customer.X) over every row of rows, X being column.
QString columnSum(const exchange::ExchangeRows& rows, int column);

/// Splits a leading 3-, 5- or 6-digit postcode off an address ("807113高雄市..." -> "807113").
QString leadingPostcode(const QString& address);
QString withoutLeadingPostcode(const QString& address);
/// 中華民國 yyy 年 mm 月 dd 日
QString rocDate(const QDate& date);

} // namespace quorrel
