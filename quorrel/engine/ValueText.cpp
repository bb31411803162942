/*
 * Turns template text with ${...} fields into a list of segments and fills them in for one record
 * at a time. Parsing cuts the text at field boundaries, hands the inside of a field to a
 * recursive-descent parser and keeps the Node tree it returns, in which data fields are already
 * column numbers. Evaluation walks those trees against a ValueContext and joins the results with
 * the plain text between them. Mistakes in a template surface as Error while parsing, so
 * evaluation indexes arguments without checking their count again. The postcode and date helpers
 * at the end serve evaluation and are public as well.
 */
#include "quorrel/engine/ValueText.h"

#include "exchange/ExchangeReader.h"
#include "quorrel/engine/DecimalSum.h"
#include "quorrel/engine/Quoted.h"
#include "quorrel/engine/Report.h"

#include <QLocale>

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace quorrel {

// One parsed value with its modifiers. ${zip(customer.ADDR)|omit} becomes a Zip node with omit
// set, whose single argument is a Customer node. Children are held by value, so copying a node
// copies its whole tree.
struct ValueText::Node
{
    enum class Kind {
        Literal,
        Customer,
        Store,
        Seq,
        Page,
        Pages,
        Count,
        Date,
        DateRoc,
        Zip,
        StripZip,
        First,
        Sum,
        Differ,
        If
    };
    Kind kind = Kind::Literal;
    // The text of a Literal. For Customer and Store it holds the field name, which evaluation does
    // not read: it goes by column.
    QString literal;
    // Filled in by the resolver for Customer and Store. A Sum keeps -1 here and uses the column of
    // its argument.
    int column = -1;
    // In the order written; for If that is test, then and the optional else.
    std::vector<Node> args;
    // Takes effect only when the node has no default of either form.
    bool omit = false;
    // Set for both forms of default. It also tells "default:" with an empty text from no default
    // at all.
    bool hasDefault = false;
    QString defaultText;
    std::vector<Node> defaultValue; ///< the field of |default:${...}, when the default is one
};

// A stretch of plain text or one field. When node is set, literal is not used.
struct ValueText::Segment
{
    QString literal;
    std::unique_ptr<Node> node; ///< null for plain text
    Segment() = default;
    // The unique_ptr rules out a generated copy, so the node tree is cloned; copies of a ValueText
    // then share no nodes.
    Segment(const Segment& other)
        : literal(other.literal), node(other.node ? std::make_unique<Node>(*other.node) : nullptr)
    {}
    // Declaring the copy operations suppresses the implicit moves, so they are asked for here.
    // Being noexcept lets the vector of segments move its elements when it grows instead of
    // cloning the trees.
    Segment(Segment&&) noexcept = default;
    Segment& operator=(const Segment& other)
    {
        if (this != &other) {
            literal = other.literal;
            node = other.node ? std::make_unique<Node>(*other.node) : nullptr;
        }
        return *this;
    }
    Segment& operator=(Segment&&) noexcept = default;
};

namespace {

using Node = ValueText::Node;

// A template is outside input: nesting is bounded so that it cannot exhaust the stack.
constexpr int MaxNesting = 32;

// Accepts ASCII and full-width digits, since addresses may be typed with either. Other Unicode
// digits are refused because leadingPostcode() converts only the full-width range.
bool isDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19);
}

// Returns the length of the postcode at the front of address, or 0 for none, and sets start to the
// first non-blank character in either case. The whole run of digits is counted before its length
// is judged, so a run of 4 or 7 digits gives 0 and is not cut down to a shorter postcode.
int postcodeLength(const QString& address, int* start)
{
    int i = 0;
    while (i < address.size() && address[i].isSpace())
        ++i;
    int digits = 0;
    while (i + digits < address.size() && isDigit(address[i + digits]))
        ++digits;
    *start = i;
    return (digits == 3 || digits == 5 || digits == 6) ? digits : 0;
}

// Parses the inside of one ${...}, without its delimiters. It works on a single position that
// moves forward only: each parse method starts at m_pos and leaves it just after what it has
// consumed. The first mistake throws and ends the parse.
class ExpressionParser
{
public:
    ExpressionParser(const QString& text, const ValueText::FieldResolver& resolver)
        : m_text(text), m_resolver(resolver)
    {}

    // Whatever is left after a complete expression is an error; otherwise "seq page" would be
    // taken as seq and the rest dropped without a word.
    Node parseAll()
    {
        Node node = parseExpression();
        skipSpaces();
        if (m_pos < m_text.size())
            fail(QStringLiteral("unexpected %1").arg(quoted(m_text.mid(m_pos))));
        return node;
    }

private:
    // Quotes the whole field in the message, not just the part being read. Being noreturn, it lets
    // methods that return a value end with it.
    [[noreturn]] void fail(const QString& what) const
    {
        throw Error(
            QStringLiteral("in %1: %2").arg(quoted(QStringLiteral("${") + m_text + QLatin1Char('}')), what));
    }

    void skipSpaces()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    // Skips blanks and consumes c if it comes next. On a mismatch only the blanks are gone, so
    // callers can try one character after another.
    bool take(QChar c)
    {
        skipSpaces();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Reads up to a blank or one of the delimiters, so field names may hold letters of any script.
    // The result is empty when a delimiter or the end comes first; callers have to refuse that
    // themselves.
    QString name()
    {
        skipSpaces();
        const int start = m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c.isSpace() || QStringView(u".,()|:'}").contains(c))
                break;
            ++m_pos;
        }
        return m_text.mid(start, m_pos - start);
    }

    QString quotedText()
    {
        // m_pos is just after the opening quote; '' stands for one quote.
        QString result;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos++];
            if (c == QLatin1Char('\'')) {
                // In 'it''s' the quote after t is followed by another one, so a single quote is
                // kept and the text goes on. A quote with anything else after it, or at the end,
                // closes the text.
                if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\'')) {
                    result += c;
                    ++m_pos;
                    continue;
                }
                return result;
            }
            result += c;
        }
        fail(QStringLiteral("a quoted text is not closed"));
    }

    // Reads a value and then any number of |modifiers, which attach to that value. In
    // first(customer.A|default:x, customer.B) the default therefore belongs to customer.A alone,
    // not to the function.
    Node parseExpression()
    {
        Node node = parsePrimary();
        while (take(QLatin1Char('|'))) {
            const QString modifier = name();
            if (modifier == QLatin1String("omit")) {
                node.omit = true;
            } else if (modifier == QLatin1String("default")) {
                if (!take(QLatin1Char(':')))
                    fail(QStringLiteral("\"default\" needs a text: default:TEXT"));
                node.hasDefault = true;
                // The kind of default has to be settled by looking at the next character before
                // anything is consumed, since plain text may begin with almost anything.
                skipSpaces();
                if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\'')) {
                    ++m_pos;
                    node.defaultText = quotedText();
                } else if (QStringView(m_text).mid(m_pos).startsWith(u"${")) {
                    // Another field's value: ${x|default:${y}}
                    m_pos += 2;
                    // The nested parse stops at the inner }, which has to be taken here.
                    // parseAll() never sees it as the end of the outer field, whose own } was
                    // already cut off.
                    node.defaultValue.push_back(nested());
                    if (!take(QLatin1Char('}')))
                        fail(QStringLiteral("the field after \"default:\" is not closed with \"}\""));
                } else {
                    // Unquoted text runs to the next | , ) or } and loses its outer blanks:
                    // "default: n/a |omit" gives "n/a". Text that contains one of those characters
                    // or needs its blanks has to be quoted.
                    const int start = m_pos;
                    while (m_pos < m_text.size() && !QStringView(u"|,)}").contains(m_text[m_pos]))
                        ++m_pos;
                    node.defaultText = m_text.mid(start, m_pos - start).trimmed();
                }
            } else {
                fail(QStringLiteral("unknown modifier %1 (known: default:TEXT, omit)").arg(quoted(modifier)));
            }
        }
        return node;
    }

    // evaluateNode() reads args[0] and args[1] on the strength of this check, so a new function
    // kind needs its limits here. The initial values, exactly one argument, stand for zip,
    // strip_zip and sum.
    void checkArgumentCount(const QString& word, const Node& node) const
    {
        std::size_t least = 1;
        std::size_t most = 1;
        QString wanted = QStringLiteral("one value");
        switch (node.kind) {
        case Node::Kind::First:
            most = std::numeric_limits<std::size_t>::max();
            wanted = QStringLiteral("one or more values");
            break;
        case Node::Kind::Differ:
            least = most = 2;
            wanted = QStringLiteral("two values: differ(a, b)");
            break;
        case Node::Kind::If:
            least = 2;
            most = 3;
            wanted = QStringLiteral("two or three values: if(test, then[, else])");
            break;
        default:
            break;
        }
        if (node.args.size() < least || node.args.size() > most)
            fail(QStringLiteral("%1 takes %2").arg(quoted(word), wanted));
    }

    // Reads one value without modifiers. What follows the first word decides its meaning: a dot
    // makes it a data source, a parenthesis a function, and anything else one of the fixed words.
    Node parsePrimary()
    {
        skipSpaces();
        Node node;
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\'')) {
            ++m_pos;
            node.literal = quotedText();
            return node;
        }
        const QString word = name();
        if (word.isEmpty())
            fail(QStringLiteral("a value is missing"));
        if (take(QLatin1Char('.'))) {
            const QString field = name();
            if (field.isEmpty())
                fail(QStringLiteral("%1 needs a field name").arg(quoted(word + QLatin1Char('.'))));
            if (word == QLatin1String("customer"))
                node.kind = Node::Kind::Customer;
            else if (word == QLatin1String("store"))
                node.kind = Node::Kind::Store;
            else
                fail(QStringLiteral("unknown source %1 (known: customer, store)").arg(quoted(word)));
            node.literal = field;
            // The name is resolved once, at parse time, so an unknown field is reported before any
            // record is evaluated. The rows passed to evaluation must have the column order that
            // the resolver answered for.
            node.column = m_resolver(node.kind == Node::Kind::Customer ? ValueText::Source::Customer
                                                                       : ValueText::Source::Store,
                                     field);
            return node;
        }
        if (take(QLatin1Char('('))) {
            if (word == QLatin1String("zip"))
                node.kind = Node::Kind::Zip;
            else if (word == QLatin1String("strip_zip"))
                node.kind = Node::Kind::StripZip;
            else if (word == QLatin1String("first"))
                node.kind = Node::Kind::First;
            else if (word == QLatin1String("sum"))
                node.kind = Node::Kind::Sum;
            else if (word == QLatin1String("differ"))
                node.kind = Node::Kind::Differ;
            else if (word == QLatin1String("if"))
                node.kind = Node::Kind::If;
            else
                fail(QStringLiteral("unknown function %1 (known: zip, strip_zip, first, sum, differ, if)")
                         .arg(quoted(word)));
            // An empty list such as zip() passes the syntax, so that checkArgumentCount() can
            // report what the function takes.
            if (!take(QLatin1Char(')'))) {
                do
                    node.args.push_back(nested());
                while (take(QLatin1Char(',')));
                if (!take(QLatin1Char(')')))
                    fail(QStringLiteral("%1 is not closed with \")\"").arg(quoted(word + QLatin1Char('('))));
            }
            checkArgumentCount(word, node);
            // Has to follow the count check, which guarantees args[0]. Evaluation takes only the
            // column of this argument, so a literal or a function would have none to add up.
            if (node.kind == Node::Kind::Sum && node.args[0].kind != Node::Kind::Customer)
                fail(QStringLiteral("\"sum\" adds up a customer field: sum(customer.NAME)"));
            return node;
        }
        static const std::pair<const char*, Node::Kind> words[] = {
            {"seq", Node::Kind::Seq},     {"page", Node::Kind::Page}, {"pages", Node::Kind::Pages},
            {"count", Node::Kind::Count}, {"date", Node::Kind::Date}, {"date_roc", Node::Kind::DateRoc},
        };
        for (const auto& [text, kind] : words) {
            if (word == QLatin1String(text)) {
                node.kind = kind;
                return node;
            }
        }
        fail(QStringLiteral("unknown value %1 (known: customer.NAME, store.NAME, seq, page, pages, count, "
                            "date, date_roc)")
                 .arg(quoted(word)));
    }

    /// An expression inside another one (a function's value, a default's field).
    Node nested()
    {
        // Counts the levels below the outermost expression. The limit also bounds the recursion in
        // evaluation, copying and nodeUses(), which follow the same tree. A throw leaves the count
        // raised, which does no harm because the parse ends there.
        if (++m_depth > MaxNesting)
            fail(QStringLiteral("values are nested more than %1 deep").arg(MaxNesting));
        Node node = parseExpression();
        --m_depth;
        return node;
    }

    // Held by reference, as is the resolver: both must outlive the parser.
    const QString& m_text;
    const ValueText::FieldResolver& m_resolver;
    int m_pos = 0;
    int m_depth = 0;
};

// Adds up one column over all rows. The exact sum and the double total run side by side, because a
// value that the exact sum cannot take may turn up only in a late row.
QString sumOf(const exchange::ExchangeRows* rows, int column)
{
    if (!rows || column < 0)
        return QStringLiteral("0");
    // Decimal and whole numbers come as exact text and add up exactly; a column with
    // floating-point values ("1e+20") is added as such.
    DecimalSum exact;
    double total = 0;
    int decimals = 0;
    bool allExact = true;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QString text = rows->value(row, column).trimmed();
        bool ok = false;
        const double value = text.toDouble(&ok);
        // Blank cells and text that is no number count as nothing instead of spoiling the sum.
        if (!ok)
            continue;
        // One refusal by exact keeps allExact false for the rest of the loop, so the double total
        // is used for the whole column.
        allExact = exact.add(text) && allExact;
        total += value;
        const int point = int(text.indexOf(QLatin1Char('.')));
        // The total shows as many decimals as the longest value: 12.5 and 3.125 give 3. Only the
        // double total needs this, and it is cut to 6 places at the end.
        if (point >= 0)
            decimals = std::max(decimals, int(text.size()) - point - 1);
    }
    return allExact ? exact.text() : QString::number(total, 'f', std::min(decimals, 6));
}

// Computes the value by kind, then applies default or omit if it came out empty. Inner calls pass
// null for omitted, so only the modifiers of a field's outermost value can drop the line; an inner
// |omit just yields an empty text.
QString evaluateNode(const Node& node, const ValueContext& context, bool* omitted)
{
    QString value;
    switch (node.kind) {
    case Node::Kind::Literal:
        value = node.literal;
        break;
    case Node::Kind::Customer:
        // Without a record the value stays empty, so defaults and omit work on empty rows too.
        if (context.customers && context.record >= 0)
            value = context.customers->value(context.record, node.column);
        break;
    case Node::Kind::Store:
        if (context.store && context.store->rowCount() > 0)
            value = context.store->value(0, node.column);
        break;
    case Node::Kind::Seq:
        // A seq of 0 or less means no record number and yields an empty text, unlike page, pages
        // and count, which print a 0.
        value = context.seq > 0 ? QString::number(context.seq) : QString();
        break;
    case Node::Kind::Page:
        value = QString::number(context.page);
        break;
    case Node::Kind::Pages:
        value = QString::number(context.pages);
        break;
    case Node::Kind::Count:
        value = QString::number(context.count);
        break;
    case Node::Kind::Date:
        value = context.date.toString(Qt::ISODate);
        break;
    case Node::Kind::DateRoc:
        value = rocDate(context.date);
        break;
    case Node::Kind::Zip:
        value = leadingPostcode(evaluateNode(node.args[0], context, nullptr));
        break;
    case Node::Kind::StripZip:
        value = withoutLeadingPostcode(evaluateNode(node.args[0], context, nullptr));
        break;
    case Node::Kind::First:
        for (const Node& arg : node.args) {
            value = evaluateNode(arg, context, nullptr);
            // Stops at the first value that is not blank. When all are blank the last one
            // evaluated remains, and the function's own default applies if that is empty.
            if (!value.trimmed().isEmpty())
                break;
        }
        break;
    case Node::Kind::Sum:
        // The argument is not evaluated as a value: its column is summed over all records through
        // totals, or over the rows at hand when there are none.
        value = context.totals ? context.totals->sum(node.args[0].column)
                               : sumOf(context.customers, node.args[0].column);
        break;
    case Node::Kind::Differ: {
        // Padded columns and hand-typed blanks must not make a name "differ" from itself.
        const QString a = evaluateNode(node.args[0], context, nullptr);
        if (a.trimmed() != evaluateNode(node.args[1], context, nullptr).trimmed())
            value = a;
        break;
    }
    case Node::Kind::If:
        if (!evaluateNode(node.args[0], context, nullptr).trimmed().isEmpty())
            value = evaluateNode(node.args[1], context, nullptr);
        else if (node.args.size() > 2)
            value = evaluateNode(node.args[2], context, nullptr);
        break;
    }
    // Must come before the test for empty, or a column of nothing but padding would count as
    // filled. Literals are left alone, so ' ' remains a blank that was asked for.
    if (node.kind == Node::Kind::Customer || node.kind == Node::Kind::Store)
        value = value.trimmed(); // fixed-length columns come padded with blanks
    if (value.isEmpty()) {
        // Tested before hasDefault, which is set for this form as well and would supply the empty
        // defaultText. A default also shuts out omit, even when the default turns out empty.
        if (!node.defaultValue.empty())
            value = evaluateNode(node.defaultValue.front(), context, nullptr);
        else if (node.hasDefault)
            value = node.defaultText;
        else if (node.omit && omitted)
            *omitted = true;
    }
    return value;
}

/// Whether node or any node within it is of one of kinds.
bool nodeUses(const Node& node, std::initializer_list<Node::Kind> kinds)
{
    // Looks into arguments and defaults too, so ${first('x', customer.A)} is found to use Customer
    // although its own kind is First.
    if (std::find(kinds.begin(), kinds.end(), node.kind) != kinds.end())
        return true;
    const auto within = [kinds](const Node& inner) { return nodeUses(inner, kinds); };
    return std::any_of(node.args.cbegin(), node.args.cend(), within) ||
           std::any_of(node.defaultValue.cbegin(), node.defaultValue.cend(), within);
}

} // namespace

// "No. ${seq}/${count}" gives four segments: "No. ", the seq node, "/" and the count node. Empty
// stretches between fields produce no segment, so an empty text gives no segments at all.
ValueText ValueText::parse(const QString& text, const FieldResolver& resolver)
{
    ValueText result;
    int pos = 0;
    QString literal;
    while (pos < text.size()) {
        const int open = int(text.indexOf(QLatin1String("${"), pos));
        if (open < 0) {
            literal += text.mid(pos);
            break;
        }
        literal += text.mid(pos, open - pos);
        // The field ends at its own } outside a quoted text: a field may hold another
        // (${x|default:${y}}).
        int close = open + 2;
        bool inQuote = false;
        int depth = 0;
        for (; close < text.size(); ++close) {
            const QChar c = text[close];
            // A doubled quote flips the state twice and so leaves it unchanged, which agrees with
            // how quotedText() reads it.
            if (c == QLatin1Char('\''))
                inQuote = !inQuote;
            else if (!inQuote && c == QLatin1Char('$') && close + 1 < text.size() &&
                     text[close + 1] == QLatin1Char('{')) {
                ++depth;
                // Steps over the { as well. In ${x|default:${y}} the inner ${ raises depth to 1,
                // the first } brings it back to 0 and the second one ends the field.
                ++close;
            } else if (!inQuote && c == QLatin1Char('}') && depth-- == 0)
                break;
        }
        if (close >= text.size())
            throw Error(QStringLiteral("%1: a field \"${\" is not closed with \"}\"").arg(quoted(text)));
        if (!literal.isEmpty()) {
            Segment segment;
            segment.literal = literal;
            result.m_segments.push_back(std::move(segment));
            literal.clear();
        }
        // A named variable, because the parser keeps a reference to it.
        const QString expression = text.mid(open + 2, close - open - 2);
        Segment segment;
        segment.node = std::make_unique<Node>(ExpressionParser(expression, resolver).parseAll());
        result.m_segments.push_back(std::move(segment));
        pos = close + 1;
    }
    if (!literal.isEmpty()) {
        Segment segment;
        segment.literal = literal;
        result.m_segments.push_back(std::move(segment));
    }
    return result;
}

// These members are defined here and not in the header because the vector needs the complete
// Segment, which the header only declares.
ValueText::ValueText() = default;
ValueText::~ValueText() = default;
ValueText::ValueText(const ValueText&) = default;
ValueText& ValueText::operator=(const ValueText& other)
{
    if (this != &other)
        m_segments = other.m_segments;
    return *this;
}
ValueText::ValueText(ValueText&&) noexcept = default;
ValueText& ValueText::operator=(ValueText&&) noexcept = default;

// omitted is set to true but never reset, so the caller must start it at false. One empty |omit
// field is enough to set it, and the text is still put together and returned.
QString ValueText::evaluate(const ValueContext& context, bool* omitted) const
{
    QString result;
    for (const Segment& segment : m_segments)
        result += segment.node ? evaluateNode(*segment.node, context, omitted) : segment.literal;
    return result;
}

bool ValueText::isEmpty() const
{
    return m_segments.empty();
}

// Plain segments have no node and are skipped. test is a bare function pointer, so the lambdas
// passed in cannot capture anything.
bool ValueText::anyField(bool (*test)(const Node& field)) const
{
    return std::any_of(m_segments.cbegin(), m_segments.cend(),
                       [test](const Segment& segment) { return segment.node && test(*segment.node); });
}

// seq counts as well, being the number of a record. So does sum(customer.X), through its Customer
// argument.
bool ValueText::usesCustomer() const
{
    return anyField([](const Node& field) {
        return nodeUses(field, {Node::Kind::Customer, Node::Kind::Seq});
    });
}

bool ValueText::usesCount() const
{
    return anyField([](const Node& field) { return nodeUses(field, {Node::Kind::Count}); });
}

// Returns the postcode in ASCII digits however it was typed: "８０７高雄市" gives "807". Without a
// postcode the length is 0 and the result is empty.
QString leadingPostcode(const QString& address)
{
    int start = 0;
    const int length = postcodeLength(address, &start);
    QString code = address.mid(start, length);
    for (QChar& c : code) {
        if (c.unicode() >= 0xFF10)
            c = QChar(c.unicode() - 0xFF10 + '0');
    }
    return code;
}

// Uses the same rule as leadingPostcode(), so the two parts never overlap. "807 高雄市" gives "高雄市";
// without a postcode the address is only trimmed.
QString withoutLeadingPostcode(const QString& address)
{
    int start = 0;
    const int length = postcodeLength(address, &start);
    return length ? address.mid(start + length).trimmed() : address.trimmed();
}

QString rocDate(const QDate& date)
{
    if (!date.isValid())
        return {};
    // 2024-05-03 gives year 2024 - 1911 = 113 and the text "中華民國 113 年 05 月 03 日". Month and day
    // are padded to two digits, the year is not.
    return QStringLiteral("中華民國 %1 年 %2 月 %3 日")
        .arg(date.year() - 1911)
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// The same sum that ${sum(...)} gives for a context without totals, so both round and format
// alike.
QString columnSum(const exchange::ExchangeRows& rows, int column)
{
    return sumOf(&rows, column);
}

} // namespace quorrel
