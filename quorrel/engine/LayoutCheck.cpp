/*
 * Paints the pages of a report onto a device that records ink, and measures what was left there
 * against the layout's print rules. While a page is painted, callbacks open one record per painted
 * element and attach its marks and losses to it, so the order of these calls decides which element
 * owns which ink. The records are then grouped into rows, the rows turned into figures, and the
 * figures passed to a tally that keeps the worst breach of each kind. Elements that may shrink are
 * also measured on a specimen at their smallest size. The last functions word the findings for
 * people and for line-based output.
 */
#include "quorrel/engine/LayoutCheck.h"

#include "quorrel/engine/CheckRules.h"
#include "quorrel/engine/ElementPainter.h"
#include "quorrel/engine/InkRecorder.h"
#include "quorrel/engine/ProcessMemory.h"
#include "quorrel/engine/Quoted.h"
#include "quorrel/engine/Report.h"

#include <QPainter>

#include <cmath>
#include <map>
#include <optional>
#include <thread>

namespace quorrel {

namespace {

using Mark = InkRecorder::Mark;

/// One element as painted once: where, for whom, and the ink it left.
struct Placed
{
    // Not owned: the element has to outlive the measuring of the page it was painted on.
    const Element* element = nullptr;
    // Added to the element's box to get its place on the paper, as the stamp area check does.
    QPointF origin;
    /// The element's lines as evaluated for this page; none for a line left out (empty
    /// values). Kept as text: the page's rows are gone once it is painted.
    std::vector<std::optional<QString>> lines;
    int seq = 0; ///< 0: the page's own parts
    QList<Mark> marks;
    // The losses reported while this element was the latest one begun.
    QStringList lost;
};

/// What a rule measures: a row of horizontal text, a column of vertical text, or the
/// characters of a row of boxes.
struct Row
{
    // Points into the page's list of placed elements, which must not change while rows are in use.
    const Placed* placed = nullptr;
    Role role = Role::None;
    int line = 0; ///< the template's line
    QRectF ink;
    QString text;
    bool vertical = false;
};

// Drops all white space, so that a template line and the marks painted from it can be compared
// however the blanks between them were split or left out.
QString nonBlank(const QString& text)
{
    QString kept;
    for (QChar c : text) {
        if (!c.isSpace())
            kept += c;
    }
    return kept;
}

bool hasHan(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is joined into one code point, so rare Han characters outside the basic
        // plane count too. The low half is looked at again alone on the next turn, which finds no
        // Han script.
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        if (QChar::script(c) == QChar::Script_Han)
            return true;
    }
    return false;
}

// Rounds for show only, 3.456 becoming "3.46". The rules compare the unrounded value, so a breach
// by a few thousandths can read as if it were on the limit.
QString mm(double value)
{
    return QString::number(value, 'f', 2);
}

/// The template's line (0-based) each text mark belongs to: the marks come in reading order,
/// and a line cut or given way only loses its end.
QList<int> textLines(const Placed& placed)
{
    struct Line
    {
        int source;
        QString chars;
    };
    QList<Line> lines;
    for (std::size_t i = 0; i < placed.lines.size(); ++i) {
        // A line left out is skipped here, but source keeps its number in the template, so that
        // the roles are still looked up by the right line.
        if (placed.lines[i])
            lines << Line{int(i), nonBlank(*placed.lines[i])};
    }
    QList<int> result;
    // Together a cursor over the lines: the line reached and the characters of it already used up.
    // It moves only forwards, so the same text in two lines is matched to the first and then to
    // the second.
    int at = 0;
    qsizetype pos = 0;
    for (const Mark& mark : placed.marks) {
        const QString chars = nonBlank(mark.text);
        // With no line to match, the mark gets -1, which rowsOf() skips; the result still has one
        // entry per mark.
        if (lines.isEmpty()) {
            result << -1;
            continue;
        }
        // A blank mark stays with the current line and does not move the cursor.
        bool found = chars.isEmpty();
        // First choice: the mark carries on where the last one ended, or begins a later line. With
        // lines "AB" and "CD" and marks "A", "B", "CD", the third finds nothing left in the first
        // line and matches the start of the second.
        for (int j = at; j < lines.size() && !found; ++j) {
            const qsizetype from = j == at ? pos : 0;
            if (QStringView(lines[j].chars).mid(from).startsWith(chars)) {
                at = j;
                pos = from + chars.size();
                found = true;
            }
        }
        // Second choice, for a mark that follows characters which left no mark of their own: it
        // may stand anywhere further on. With the line "ABCD" and marks "AB", "D", the search from
        // position 2 finds "D" at 3 and moves the cursor to 4.
        for (int j = at; j < lines.size() && !found; ++j) {
            const qsizetype index = lines[j].chars.indexOf(chars, j == at ? pos : 0);
            if (index >= 0) {
                at = j;
                pos = index + chars.size();
                found = true;
            }
        }
        // A mark matched by neither pass is put down to the line reached so far, with the cursor
        // unmoved for the next mark.
        result << lines[std::min(at, int(lines.size()) - 1)].source;
    }
    return result;
}

/// The vertical text's template line of each mark: one mark a written cell, lines in order.
QList<int> cellLines(const Placed& placed)
{
    const Element& e = *placed.element;
    QList<int> result;
    for (std::size_t i = 0; i < placed.lines.size(); ++i) {
        if (!placed.lines[i])
            continue;
        for (const QString& cell : VerticalText::cells(*placed.lines[i], e.digits, e.dashBetweenDigits)) {
            // An ideographic space takes up a cell but is counted as leaving no mark; counting it
            // would shift every later mark to the wrong cell.
            if (cell != QString(QChar(0x3000)))
                result << int(i);
        }
    }
    while (result.size() < placed.marks.size())
        result << (result.isEmpty() ? 0 : result.back());
    return result;
}

// Groups the marks of one element into the rows the rules measure. An element without roles or
// without ink gives none, a row of boxes gives a single row whatever its marks, and only
// horizontal and vertical text is split by line and position.
QList<Row> rowsOf(const Placed& placed)
{
    const Element& e = *placed.element;
    QList<Row> rows;
    if (e.roles.empty() || placed.marks.isEmpty())
        return rows;
    if (e.kind == Element::Kind::Boxes) {
        Row row{&placed, e.roleOfLine(0), 0, {}, {}, false};
        for (const Mark& mark : placed.marks) {
            row.ink = row.ink.united(mark.mm);
            row.text += mark.text;
        }
        return {row};
    }
    if (e.kind != Element::Kind::Text && e.kind != Element::Kind::VText)
        return rows;
    const bool vertical = e.kind == Element::Kind::VText;
    const QList<int> lines = vertical ? cellLines(placed) : textLines(placed);
    qreal place = 0;
    for (int i = 0; i < placed.marks.size(); ++i) {
        const Mark& mark = placed.marks[i];
        const int line = lines.value(i, -1);
        if (line < 0 || mark.text.isEmpty())
            continue;
        // A row keeps its baseline; a column its middle.
        const qreal at = vertical ? mark.mm.center().x() : mark.baseline;
        // A new row starts when the template's line changes or the mark lies too far from the
        // first mark of the current row. Baselines 10.0, 10.3 and 15.0 mm give two rows, as only
        // the last is more than 0.5 mm off. A wrapped template line so becomes several rows with
        // the same line number.
        if (rows.isEmpty() || rows.back().line != line || std::abs(at - place) > (vertical ? 1.0 : 0.5)) {
            rows << Row{&placed, e.roleOfLine(line), line, mark.mm, {}, vertical};
            place = at;
        }
        rows.back().ink = rows.back().ink.united(mark.mm);
        rows.back().text += mark.text;
    }
    rows.removeIf([](const Row& row) { return row.role == Role::None; });
    return rows;
}

/// Distance between two rectangles (0 when they touch or overlap).
qreal gap(const QRectF& a, const QRectF& b)
{
    // Each term is positive only when the rectangles are apart on that side, so an overlap in one
    // direction leaves the distance in the other. Rectangles 3 mm apart across and 4 mm down are 5
    // mm apart.
    const qreal dx = std::max({0.0, b.left() - a.right(), a.left() - b.right()});
    const qreal dy = std::max({0.0, b.top() - a.bottom(), a.top() - b.bottom()});
    return std::hypot(dx, dy);
}

// Fills in what the figures of a row have in common: element, role, page, customer and ink. The
// caller adds the value and its limits, or the plain verdict, and the wording.
CheckFigure figureOf(const Row& row, const QString& rule, int page, const std::map<int, QString>& names)
{
    CheckFigure figure;
    figure.rule = rule;
    figure.element = row.placed->element->where;
    figure.role = CheckRules::roleName(row.role);
    // A line number is given only when the element has several template lines; -1 keeps it out of
    // the messages.
    figure.line = row.placed->element->lines.size() > 1 ? row.line : -1;
    figure.page = page;
    figure.seq = row.placed->seq;
    const auto name = names.find(figure.seq);
    figure.customer = name != names.end() ? name->second : QString();
    figure.ink = row.ink;
    return figure;
}

// Both limits belong to the allowed range. An infinite maximum leaves only the lower limit, and
// limits of 0 and 0 hold for exactly 0.
void rangeCheck(CheckFigure& figure, double value, double min, double max)
{
    figure.value = value;
    figure.min = min;
    figure.max = max;
    figure.holds = value >= min && value <= max;
}

// Appends the figures of one painted page. The rows are built once and must stay as they are until
// the sender distances are done, since those keep pointers to them.
void measurePage(const QList<Placed>& placed, int page, QList<CheckFigure>& figures)
{
    QList<Row> rows;
    for (const Placed& p : placed)
        rows << rowsOf(p);
    std::map<int, QString> names; // a customer is named by the recipient's first line
    // Done before any figure is made, because figureOf() reads the names: an address painted ahead
    // of its recipient still gets the customer's name. The first recipient row of a customer wins.
    for (const Row& row : std::as_const(rows)) {
        if (row.role == Role::Recipient && !names.count(row.placed->seq))
            names[row.placed->seq] = row.text.trimmed();
    }

    for (const Row& row : std::as_const(rows)) {
        const Element& e = *row.placed->element;
        if (row.role == Role::Postcode) {
            CheckFigure height = figureOf(row, CheckRules::PostcodeHeight, page, names);
            rangeCheck(height, row.ink.height(), CheckRules::PostcodeMinMm, CheckRules::PostcodeMaxMm);
            height.what = QStringLiteral("digits %1 mm tall").arg(mm(height.value));
            figures << height;
            // The rule about standing alone is for horizontal text only; boxes and vertical
            // postcodes are done once their height is measured.
            if (e.kind != Element::Kind::Text)
                continue;
            CheckFigure alone = figureOf(row, CheckRules::PostcodeAlone, page, names);
            alone.numeric = false;
            const QString chars = nonBlank(row.text);
            // The row's own text comes first: "100 01" passes because blanks are dropped, while
            // "100 AB" fails and spares the search through the other rows.
            if (!std::all_of(chars.begin(), chars.end(), [](QChar c) { return c.isDigit(); })) {
                alone.holds = false;
                alone.what = QStringLiteral("its line holds %1").arg(quoted(row.text.trimmed(), 40));
            }
            // Only horizontal rows of the same customer can share the line. Other postcode rows
            // are passed over, and the first row found ends the comparing, so the message names
            // that one.
            for (const Row& other : std::as_const(rows)) {
                if (!alone.holds || &other == &row || other.vertical || other.role == Role::Postcode ||
                    other.placed->seq != row.placed->seq)
                    continue;
                // The height the two rows have in common, negative when one lies wholly below the
                // other. Rows at 10 to 14 mm and 11 to 15 mm share 3 mm and count as one line if
                // less than 20 mm apart; rows at 10 to 14 mm and 13.9 to 18 mm share only 0.1 mm
                // and do not.
                const qreal shared =
                    std::min(other.ink.bottom(), row.ink.bottom()) - std::max(other.ink.top(), row.ink.top());
                const qreal apart =
                    std::max({0.0, other.ink.left() - row.ink.right(), row.ink.left() - other.ink.right()});
                if (shared > 0.2 && apart < 20) {
                    alone.holds = false;
                    alone.what = QStringLiteral("shares its line with the %1 %2")
                                     .arg(CheckRules::roleName(other.role), quoted(other.text.trimmed(), 40));
                }
            }
            if (alone.holds)
                alone.what = QStringLiteral("alone on its line");
            figures << alone;
        } else if (row.role == Role::Address || row.role == Role::Recipient) {
            if (!row.vertical && !hasHan(row.text))
                continue; // a line of digits or Latin letters only: the rule is about characters
            CheckFigure size = figureOf(row, CheckRules::CharHeight, page, names);
            // A column is measured by its width, since its height grows with the number of
            // characters; a horizontal row is measured by its height for the same reason.
            rangeCheck(size, row.vertical ? row.ink.width() : row.ink.height(), CheckRules::CharMinMm,
                       std::numeric_limits<double>::infinity());
            size.what =
                QStringLiteral("characters %1 mm %2")
                    .arg(mm(size.value), row.vertical ? QStringLiteral("wide") : QStringLiteral("tall"));
            figures << size;
        }
    }

    // The sender's nearest row (a column, a row of boxes) to the recipient's nearest one: two
    // blocks beside each other in different heights are as far apart as their closest parts.
    std::map<int, std::pair<const Row*, const Row*>> nearest;
    for (const Row& from : std::as_const(rows)) {
        if (from.role != Role::Sender)
            continue;
        for (const Row& to : std::as_const(rows)) {
            // Rows with a role other than the sender's count as the other side, the postcode and
            // address included, as long as they belong to the same customer.
            if (to.role == Role::Sender || to.placed->seq != from.placed->seq)
                continue;
            // The entry is made here with null pointers, which the next test takes as "nothing
            // found yet". A customer with no row to compare gets no entry and so no figure.
            auto& pair = nearest[from.placed->seq];
            if (!pair.first || gap(from.ink, to.ink) < gap(pair.first->ink, pair.second->ink))
                pair = {&from, &to};
        }
    }
    for (const auto& [seq, pair] : nearest) {
        CheckFigure distance = figureOf(*pair.first, CheckRules::SenderDistance, page, names);
        // The distance is between two blocks, so no line is given; the tally then counts it as one
        // breach whichever sender row was nearest.
        distance.line = -1;
        rangeCheck(distance, gap(pair.first->ink, pair.second->ink), CheckRules::SenderMinDistanceMm,
                   std::numeric_limits<double>::infinity());
        distance.other = pair.second->ink;
        distance.what = QStringLiteral("%1 mm from the recipient").arg(mm(distance.value));
        figures << distance;
    }

    for (const Placed& stamp : placed) {
        if (!stamp.element->hasRole(Role::StampArea))
            continue;
        const QRectF area = stamp.element->box.translated(stamp.origin);
        bool empty = true;
        // Unlike the checks above, this one does not compare customers: ink of a neighbouring
        // label or of the page's own parts counts as well. The stamp element's own marks do not,
        // so it may draw a frame.
        for (const Placed& p : placed) {
            QRectF inside;
            for (const Mark& mark : p.marks) {
                const QRectF part = mark.mm.intersected(area);
                if (&p != &stamp && part.width() > 0 && part.height() > 0)
                    inside |= part;
            }
            if (inside.isEmpty())
                continue;
            empty = false;
            CheckFigure figure;
            figure.rule = CheckRules::StampArea;
            figure.element = p.element->where;
            figure.role =
                p.element->roles.empty() ? QString() : CheckRules::roleName(p.element->roleOfLine(0));
            figure.page = page;
            figure.seq = p.seq;
            figure.customer = names.count(p.seq) ? names.at(p.seq) : QString();
            // Any ink that gets this far has a height above 0 and breaks the rule. With an area
            // starting at 20 mm, a mark from 15 to 23 mm gives the value 3.
            rangeCheck(figure, inside.height(), 0, 0);
            figure.ink = inside;
            figure.other = area;
            figure.what = QStringLiteral("prints %1 x %2 mm inside the stamp area of %3")
                              .arg(mm(inside.width()), mm(inside.height()), stamp.element->where);
            figures << figure;
        }
        // An untouched area gets a figure that holds, so the kept figures show that it was
        // measured.
        if (empty) {
            CheckFigure figure;
            figure.rule = CheckRules::StampArea;
            figure.element = stamp.element->where;
            figure.role = CheckRules::roleName(Role::StampArea);
            figure.page = page;
            figure.seq = stamp.seq;
            rangeCheck(figure, 0, 0, 0);
            figure.other = area;
            figure.what = QStringLiteral("empty");
            figures << figure;
        }
    }

    for (const Placed& p : placed) {
        const Element& e = *p.element;
        bool roles = false;
        // An element that is merely a stamp area has no text that must fit, so its losses are left
        // to the caller's list.
        for (Role role : e.roles)
            roles = roles || (role != Role::None && role != Role::StampArea);
        if (!roles || p.lost.isEmpty())
            continue;
        CheckFigure figure;
        figure.rule = CheckRules::Fits;
        figure.element = e.where;
        QStringList roleNames;
        for (Role role : e.roles) {
            if (role != Role::None && !roleNames.contains(CheckRules::roleName(role)))
                roleNames << CheckRules::roleName(role);
        }
        figure.role = roleNames.join(QLatin1Char('/'));
        figure.page = page;
        figure.seq = p.seq;
        figure.customer = names.count(p.seq) ? names.at(p.seq) : QString();
        // There is nothing to measure here: the loss itself is the breach, and an element that
        // lost nothing gets no figure for this rule.
        figure.numeric = false;
        figure.holds = false;
        figure.what = p.lost.join(QStringLiteral("; "));
        if (e.minSize > 0)
            figure.note = QStringLiteral("at its smallest size, %1 pt").arg(e.minSize);
        figures << figure;
    }
}

// The pointers lead into the given template, so the result must not be used after it is gone.
std::vector<const std::vector<Element>*> elementLists(const Template& layout)
{
    return {&layout.elements, &layout.table.pageHeader.elements, &layout.table.detail.elements,
            &layout.table.pageFooter.elements, &layout.table.reportFooter.elements};
}

/// Elements that may shrink (and, without customers, every element) measured on a specimen
/// text at the smallest size they may print: what some customer's long address would show.
void measureSpecimens(const Template& layout, bool hasCustomers, QList<CheckFigure>& figures)
{
    InkRecorder device(QSizeF(2000, 2000));
    for (const auto* elements : elementLists(layout)) {
        for (const Element& e : *elements) {
            for (Role role : {Role::Postcode, Role::Address, Role::Recipient}) {
                // A size of 12 pt with a smallest size of 8 is measured at 8. Without a smaller
                // size the element is measured at 12, and only if there are no customers, as
                // otherwise the painted pages show it at that size.
                const bool shrinks = e.minSize > 0 && e.minSize < e.font.size;
                if (!e.hasRole(role) || (hasCustomers && !shrinks) || e.kind == Element::Kind::Line)
                    continue;
                // Works on a copy, so the template keeps its own text, size and box. Shrinking,
                // wrapping and giving way are turned off below, so that the ink measured is that
                // of the chosen size.
                Element specimen = e;
                // One digit for each box, so five boxes get "01234"; without boxes all ten digits
                // are used, as their heights can differ.
                const QString text = role == Role::Postcode
                                         ? QStringLiteral("0123456789").left(e.boxCount > 0 ? e.boxCount : 10)
                                         : QStringLiteral("郵遞區號國");
                specimen.lines = {
                    ValueText::parse(text, [](ValueText::Source, const QString&) { return -1; })};
                specimen.roles = {role};
                specimen.font.size = shrinks ? e.minSize : e.font.size;
                specimen.minSize = 0;
                specimen.wrap = false;
                specimen.giveWay = -1;
                specimen.layer = Element::Layer::Print;
                specimen.align = Qt::AlignLeft | Qt::AlignTop;
                // Room for the specimen on one line (one column) where the element starts.
                if (e.kind == Element::Kind::VText)
                    specimen.box = QRectF(e.box.right() - 1000, e.box.top(), 1000, 1000);
                else if (e.kind == Element::Kind::Text)
                    specimen.box = QRectF(e.box.topLeft(), QSizeF(1000, 1000));
                ElementPainter::prepare(specimen);
                {
                    QPainter painter(&device);
                    ElementPainter::paint(painter, specimen, QPointF(), ValueContext{}, false);
                }
                QRectF ink;
                for (const Mark& mark : device.take())
                    ink |= mark.mm;
                if (ink.isEmpty())
                    continue;
                const bool vertical = e.kind == Element::Kind::VText;
                CheckFigure figure;
                figure.element = e.where;
                figure.role = CheckRules::roleName(role);
                figure.ink = ink;
                figure.note =
                    QStringLiteral("at %1 pt, the smallest size it may print").arg(specimen.font.size);
                if (role == Role::Postcode) {
                    figure.rule = CheckRules::PostcodeHeight;
                    rangeCheck(figure, ink.height(), CheckRules::PostcodeMinMm, CheckRules::PostcodeMaxMm);
                    figure.what = QStringLiteral("digits %1 mm tall").arg(mm(figure.value));
                } else {
                    figure.rule = CheckRules::CharHeight;
                    rangeCheck(figure, vertical ? ink.width() : ink.height(), CheckRules::CharMinMm,
                               std::numeric_limits<double>::infinity());
                    figure.what = QStringLiteral("characters %1 mm %2")
                                      .arg(mm(figure.value),
                                           vertical ? QStringLiteral("wide") : QStringLiteral("tall"));
                }
                figures << figure;
            }
        }
    }
}

void measureLabel(const Template& layout, QList<CheckFigure>& figures)
{
    if (layout.kind != Template::Kind::Grid)
        return;
    // Width and height are separate figures with separate minimums, so a label too small both ways
    // gives two breaches.
    for (bool width : {true, false}) {
        CheckFigure figure;
        figure.rule = CheckRules::LabelSize;
        figure.element = QStringLiteral("grid");
        const double value = width ? layout.grid.labelWidth : layout.grid.labelHeight;
        rangeCheck(figure, value, width ? CheckRules::LabelMinWidthMm : CheckRules::LabelMinHeightMm,
                   std::numeric_limits<double>::infinity());
        figure.what = QStringLiteral("label %1 %2 mm")
                          .arg(width ? QStringLiteral("width") : QStringLiteral("height"), mm(value));
        figure.ink = QRectF(0, 0, layout.grid.labelWidth, layout.grid.labelHeight);
        figures << figure;
    }
}

/// How far a figure lies outside its rule; for the worst of a rule's breaches.
double badness(const CheckFigure& figure)
{
    if (!figure.numeric)
        return 0;
    // The larger overshoot past either limit. For a range of 3 to 6, the value 2 gives 1 and the
    // value 8 gives 2; an infinite maximum never wins. Figures without a number return 0, so the
    // first of them stays the worst.
    return std::max(figure.min - figure.value, figure.value - figure.max);
}

/// The breaches among figures told one at a time: the worst figure of each rule, element
/// and line, and how many customers break it; so that every figure need not be kept.
class BreachTally
{
public:
    explicit BreachTally(const QStringList& ignore) : m_ignore(ignore) {}

    void add(const CheckFigure& figure)
    {
        if (figure.holds || m_ignore.contains(figure.rule))
            return;
        // Figures with the same key are one breach. The note separates figures that belong to no
        // page, such as specimens, from those of pages. The first 11 characters of a label's text
        // are "label width" or "label heigh", which tells the two apart without taking in the
        // value.
        const QString key =
            QStringList{figure.rule, figure.element, QString::number(figure.line),
                        figure.page < 0 ? figure.note : QString(),
                        figure.rule == CheckRules::LabelSize ? figure.what.left(11) : QString()}
                .join(QLatin1Char('|'));
        auto found = m_seen.find(key);
        if (found == m_seen.end()) {
            // An index is kept, not a pointer, because the list may move its entries as it grows.
            found = m_seen.emplace(key, std::make_pair(m_breaches.size(), QSet<int>())).first;
            m_breaches << CheckBreach{figure, 0};
        }
        CheckBreach& breach = m_breaches[found->second.first];
        // A set, so a customer with the same breach on several rows or pages is counted once.
        // Sequence 0 is the page's own parts and no customer.
        if (figure.seq > 0)
            found->second.second.insert(figure.seq);
        breach.customers = int(found->second.second.size());
        if (badness(figure) > badness(breach.worst))
            breach.worst = figure;
    }

    const QList<CheckBreach>& breaches() const { return m_breaches; }

private:
    QStringList m_ignore;
    QList<CheckBreach> m_breaches;
    std::map<QString, std::pair<qsizetype, QSet<int>>> m_seen; // key: breach index, customers
};

} // namespace

std::optional<CheckFindings> LayoutCheck::run(const Report& report, const Template& layout,
                                              QList<Loss>* losses, const PageProgress& progress,
                                              int pagesPerThread, bool keepFigures)
{
    CheckFindings found;
    for (const auto* elements : elementLists(layout)) {
        for (const Element& e : *elements)
            found.hasRoles = found.hasRoles || !e.roles.empty();
    }
    // Without roles there is nothing to check, but the pages must still be painted when the caller
    // wants the losses.
    if (!found.hasRoles && !losses)
        return found;
    BreachTally tally(layout.check.ignore);
    QList<CheckFigure> figures; // of the latest measure, until told to the tally
    // Has to follow each measure: it passes the figures on and empties the list, which would
    // otherwise count them again and grow with every page.
    const auto tell = [&] {
        for (const CheckFigure& figure : std::as_const(figures))
            tally.add(figure);
        found.figureCount += int(figures.size());
        if (keepFigures)
            found.figures << figures;
        figures.clear();
    };
    measureLabel(layout, figures);
    tell();
    InkRecorder device(layout.paperSize());
    QList<Placed> placed;
    // Ink carries no owner, so whatever was recorded since the last call is given to the latest
    // element. Marks recorded before the first element are dropped.
    const auto close = [&] {
        const QList<Mark> marks = device.take();
        if (!placed.isEmpty())
            placed.back().marks << marks;
    };
    PaintOptions options;
    options.guides = false;
    options.painting = [&](const Element& element, const QPointF& origin, const ValueContext& context) {
        // Relies on being called before the element's own ink: this ends the previous element,
        // whose marks would otherwise go to the new one.
        close();
        Placed next{&element, origin, {}, context.record >= 0 ? context.seq : 0, {}, {}};
        for (const ValueText& line : element.lines) {
            bool omitted = false;
            const QString text = line.evaluate(context, &omitted);
            next.lines.push_back(omitted ? std::nullopt : std::optional<QString>(text));
        }
        placed << std::move(next);
    };
    options.losses = [&](const Loss& loss) {
        if (!placed.isEmpty())
            placed.back().lost << loss.what;
        if (losses)
            *losses << loss;
    };
    // A thread keeps the fonts it used, with the measures of every glyph and size, until it
    // ends: each run of pages gets a thread of its own, so that checking a long list does not
    // keep the measures of every name in it.
    const int pages = report.pageCount();
    // At least one page per run, or the loop would never advance. With 45 pages and 20 per thread
    // the runs are pages 0 to 19, 20 to 39 and 40 to 44.
    const int chunk = std::max(1, pagesPerThread);
    bool going = true;
    for (int from = 0; going && from < pages; from += chunk) {
        const int to = std::min(pages, from + chunk);
        // An exception leaving a thread's function ends the program, so it is carried over and
        // thrown again after the join.
        std::exception_ptr failure;
        // Joined before the next one starts, so the threads never overlap and the shared lists and
        // device need no lock. The progress callback runs on this thread, not the caller's.
        std::thread painter([&] {
            try {
                for (int page = from; going && page < to; ++page) {
                    placed.clear();
                    {
                        QPainter painter(&device);
                        report.paintPage(painter, page, options);
                        // No further element comes to close the last one, so its marks are
                        // collected here, before the page is measured.
                        close();
                    }
                    measurePage(placed, page, figures);
                    tell();
                    going = !progress || progress(page + 1, pages);
                }
            } catch (...) {
                failure = std::current_exception();
            }
        });
        painter.join();
        // Placed after the join, as the thread's fonts are released only when it ends.
        ProcessMemory::giveBackFreed();
        if (failure)
            std::rethrow_exception(failure);
    }
    // An empty result means the progress callback stopped the run. Losses already added to the
    // caller's list stay there.
    if (!going)
        return std::nullopt;
    if (!found.hasRoles)
        return found;
    // Customer data with no records counts as no customers, so every element with a checked role
    // is then measured on a specimen.
    measureSpecimens(layout, report.hasCustomerData() && report.recordCount() > 0, figures);
    tell();
    found.breaches = tally.breaches();
    found.switchedOff = layout.check.ignore;
    found.why = layout.check.why;
    return found;
}

QString CheckBreach::message() const
{
    const CheckFigure& f = worst;
    QString where = f.element;
    if (!f.role.isEmpty() && f.role != QLatin1String("none"))
        where += QLatin1Char(' ') + f.role;
    // Lines and pages are stored from 0 and shown from 1.
    if (f.line >= 0)
        where += QStringLiteral(", line %1").arg(f.line + 1);
    QString required;
    if (f.rule == CheckRules::PostcodeAlone)
        required = QStringLiteral("needs the postcode alone on its line");
    else if (f.rule == CheckRules::Fits)
        required = QStringLiteral("needs it to fit");
    else if (f.rule == CheckRules::StampArea)
        required = QStringLiteral("needs it empty");
    else if (std::isfinite(f.max))
        required = QStringLiteral("needs %1 to %2 mm").arg(f.min).arg(f.max);
    else
        required = QStringLiteral("needs at least %1 mm").arg(f.min);
    QString text = QStringLiteral("%1: %2: %3, %4").arg(where, f.rule, f.what, required);
    QStringList about;
    if (!f.note.isEmpty())
        about << f.note;
    // A breach is placed by its customer if it has one, else by its page; a specimen or label size
    // has neither and shows only its note.
    if (f.seq > 0) {
        QString customer = QStringLiteral("customer %1 (page %2)").arg(f.seq).arg(f.page + 1);
        if (!f.customer.isEmpty())
            customer += QLatin1Char(' ') + quoted(f.customer, 40);
        about << customer;
    } else if (f.page >= 0) {
        about << QStringLiteral("page %1").arg(f.page + 1);
    }
    if (customers > 1)
        about << QStringLiteral("%1 customers in all").arg(customers);
    if (!about.isEmpty())
        text += QStringLiteral(" (%1)").arg(about.join(QStringLiteral("; ")));
    return text;
}

QStringList CheckFindings::switchedOffMessages() const
{
    QStringList lines;
    for (const QString& rule : switchedOff)
        lines << QStringLiteral("check: %1 switched off: %2").arg(rule, quoted(why));
    return lines;
}

QString CheckFindings::figureLine(const CheckFigure& f)
{
    auto box = [](const QRectF& r) {
        if (r.isNull())
            return QStringLiteral("-");
        return QStringLiteral("%1,%2,%3,%4").arg(mm(r.x()), mm(r.y()), mm(r.width()), mm(r.height()));
    };
    QString element = f.element;
    // Cut at the first space, so that the value holds none and the output can be split into fields
    // at spaces.
    element = element.left(element.indexOf(QLatin1Char(' ')) < 0 ? element.size()
                                                                 : element.indexOf(QLatin1Char(' ')));
    // One line of key=value fields, with "-" for whatever does not apply. The first call fills %1
    // to %9 together and leaves %10 to the second.
    return QStringLiteral("figure rule=%1 element=%2 role=%3 line=%4 page=%5 customer=%6 value=%7 ink=%8 "
                          "other=%9 holds=%10")
        .arg(f.rule, element, f.role.isEmpty() ? QStringLiteral("-") : f.role,
             f.line < 0 ? QStringLiteral("-") : QString::number(f.line + 1),
             f.page < 0 ? QStringLiteral("-") : QString::number(f.page + 1),
             f.seq > 0 ? QString::number(f.seq) : QStringLiteral("-"),
             f.numeric ? mm(f.value) : QStringLiteral("-"), box(f.ink), box(f.other))
        .arg(f.holds ? QStringLiteral("yes") : QStringLiteral("no"));
}

} // namespace quorrel
