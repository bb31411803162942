#include "quorrel/engine/ElementPainter.h"

#include "quorrel/engine/Quoted.h"
#include "quorrel/engine/VerticalText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

// The screen's resolution that Qt scales fonts' spacing by (exported by Qt GUI).
Q_GUI_EXPORT int qt_defaultDpiY();

namespace quorrel {

namespace {

constexpr qreal U = ElementPainter::UnitsPerMm;
constexpr qreal MmPerPoint = 25.4 / 72.0;

/// Sets font for painting on painter's device. Qt widens an absolute letter spacing by the
/// device's resolution over the screen's, though it keeps a size in pixels as it is: sizes and
/// spacings here are both in the painter's units, so the spacing is narrowed back (a PDF at
/// 1200 dpi spaced a title's letters 12.5 times as far as the layout says).
void setFontFor(QPainter& painter, const QFont& font)
{
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    if (font.letterSpacing() == 0 || font.letterSpacingType() != QFont::AbsoluteSpacing || dpi <= 0 ||
        dpi == qt_defaultDpiY()) {
        painter.setFont(font);
        return;
    }
    QFont narrowed = font;
    narrowed.setLetterSpacing(QFont::AbsoluteSpacing, font.letterSpacing() * qt_defaultDpiY() / dpi);
    painter.setFont(narrowed);
}

QRectF units(const QRectF& mm)
{
    return QRectF(mm.x() * U, mm.y() * U, mm.width() * U, mm.height() * U);
}

QFont makeFont(const FontSpec& spec, qreal points)
{
    QFont font;
    QStringList families;
    if (!spec.family.isEmpty())
        families << spec.family;
    families << ElementPainter::defaultFamily() << QStringLiteral("AR PL UMing TW");
    font.setFamilies(families);
    font.setPixelSize(std::max(1, qRound(points * MmPerPoint * U)));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    // Sizes in twentieths of a millimetre: no hinting, so text measures alike on screen and paper.
    font.setHintingPreference(QFont::PreferNoHinting);
    // Shaping swaps Noto CJK's digits for glyphs that have no character, so a PDF's digits
    // could not be searched or copied; Latin and digits need no shaping.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QPen pen(const Element& element, const QColor& color)
{
    QPen p(color, element.lineWidth * U);
    p.setStyle(element.penStyle);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

/// The element's lines with their values, leaving out lines whose omit-when-empty field is
/// empty; sources, when given, gets each line's place in the template.
QStringList evaluatedLines(const Element& element, const ValueContext& context, QList<int>* sources = nullptr)
{
    QStringList lines;
    for (std::size_t i = 0; i < element.lines.size(); ++i) {
        bool omitted = false;
        const QString text = element.lines[i].evaluate(context, &omitted);
        if (omitted)
            continue;
        lines << text;
        if (sources)
            *sources << int(i);
    }
    return lines;
}

/// The rows that text breaks into at width, between words where it can, else anywhere.
QStringList wrappedRows(const QString& text, const QFont& font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList rows;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        rows << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (rows.isEmpty())
        rows << QString();
    return rows;
}

/// How much of text fits into width: its characters up to the first that does not fit.
qsizetype fittingLength(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    qsizetype length = text.size();
    while (length > 0 && metrics.horizontalAdvance(text.left(length)) > width + 0.5)
        length -= length > 1 && text.at(length - 1).isLowSurrogate() ? 2 : 1;
    return length;
}

QString lineLoss(int line, const QString& lost, bool whole)
{
    return QStringLiteral("line %1 %2: %3")
        .arg(line + 1)
        .arg(whole ? QStringLiteral("left out") : QStringLiteral("cut"), quoted(lost.trimmed()));
}

/// The glyphs of a vertical column, one run a font: a cell's character may come from a
/// fallback font.
class ColumnGlyphs
{
public:
    void add(const QRawFont& font, const QList<quint32>& glyphs, const QList<QPointF>& positions,
             const QPointF& offset)
    {
        auto run = std::find_if(m_runs.begin(), m_runs.end(), [&](const Run& r) { return r.font == font; });
        if (run == m_runs.end())
            run = m_runs.insert(m_runs.end(), Run{font, {}, {}});
        run->glyphs += glyphs;
        for (const QPointF& position : positions)
            run->positions << position + offset;
    }

    void draw(QPainter& painter) const
    {
        for (const Run& run : m_runs) {
            QGlyphRun glyphs;
            glyphs.setRawFont(run.font);
            glyphs.setGlyphIndexes(run.glyphs);
            glyphs.setPositions(run.positions);
            painter.drawGlyphRun(QPointF(), glyphs);
        }
    }

private:
    struct Run
    {
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    QList<Run> m_runs;
};

/// Draws the cells of a vertical column from firstCell down, a cell under the other, each
/// centred in its cell; the glyphs of one font go in one run, so that a PDF holds the column
/// as one piece of text in reading order rather than a character a line.
void drawColumn(QPainter& painter, const QFont& font, const QStringList& column, const QRectF& firstCell)
{
    // A device of our own that records where ink goes (the layout check) is told nothing of a
    // glyph run's characters: it gets each cell as text, at the same place.
    const bool recording = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::User;
    const QFont painterFont = painter.font();
    if (recording)
        setFontFor(painter, font);
    // A cell is nearly always one character that the font has: its glyph comes straight from
    // the font's character map, placed as a one-line layout would place it, which costs a
    // fraction of laying the cell out. Anything else is laid out.
    const QRawFont raw = recording || font.letterSpacing() != 0 || font.wordSpacing() != 0
                             ? QRawFont()
                             : QRawFont::fromFont(font);
    const qreal rawHeight = std::ceil(raw.ascent() + raw.descent()); // as a text line rounds it
    ColumnGlyphs glyphs;
    for (int i = 0; i < column.size(); ++i) {
        if (column[i] == QString(QChar(0x3000)))
            continue; // the blank that stands between a name and its title
        const QRectF cell = firstCell.translated(0, i * firstCell.height());
        if (raw.isValid()) {
            const QList<quint32> indexes = raw.glyphIndexesForString(column[i]);
            if (indexes.size() == 1 && indexes.constFirst() != 0) {
                const qreal width = raw.advancesForGlyphIndexes(indexes).constFirst().x();
                const QPointF offset(cell.left() + (cell.width() - width) / 2,
                                     cell.top() + (cell.height() - rawHeight) / 2);
                glyphs.add(raw, indexes, {QPointF(0, raw.ascent())}, offset);
                continue;
            }
        }
        QTextLayout layout(column[i], font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        const QPointF offset(cell.left() + (cell.width() - line.naturalTextWidth()) / 2,
                             cell.top() + (cell.height() - line.height()) / 2);
        if (recording) {
            painter.drawText(offset + QPointF(0, line.ascent()), column[i]);
            continue;
        }
        for (const QGlyphRun& run : layout.glyphRuns())
            glyphs.add(run.rawFont(), run.glyphIndexes(), run.positions(), offset);
    }
    glyphs.draw(painter);
    painter.setFont(painterFont);
}

} // namespace

void ElementPainter::prepare(Element& element)
{
    element.preparedFont = makeFont(element.font, element.font.size);
    if (element.letterSpacing != 0)
        element.preparedFont.setLetterSpacing(QFont::AbsoluteSpacing, element.letterSpacing * U);
}

QString ElementPainter::defaultFamily()
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* candidate :
             {"Noto Sans CJK TC", "Noto Serif CJK TC", "AR PL UMing TW", "Noto Sans CJK SC"}) {
            if (installed.contains(QLatin1String(candidate)))
                return QString::fromLatin1(candidate);
        }
        return QString();
    }();
    return family;
}

QString ElementPainter::paint(QPainter& painter, const Element& element, const QPointF& origin,
                              const ValueContext& context, bool guides)
{
    const QRectF box = element.box.translated(origin);
    switch (element.kind) {
    case Element::Kind::Text:
        return paintText(painter, element, box, context);
    case Element::Kind::VText:
        return paintVerticalText(painter, element, box, context);
    case Element::Kind::Boxes:
        return paintBoxes(painter, element, box, context, guides);
    case Element::Kind::Line:
        painter.setPen(pen(element, element.color));
        painter.drawLine(box.topLeft() * U, box.bottomRight() * U);
        break;
    case Element::Kind::Rect:
        painter.setPen(element.lineWidth > 0 ? pen(element, element.color) : QPen(Qt::NoPen));
        painter.setBrush(element.fill.isValid() ? QBrush(element.fill) : QBrush(Qt::NoBrush));
        if (element.radius > 0)
            painter.drawRoundedRect(units(box), element.radius * U, element.radius * U);
        else
            painter.drawRect(units(box));
        painter.setBrush(Qt::NoBrush);
        break;
    case Element::Kind::Image: {
        QRectF target = units(box);
        if (element.keepAspect) {
            QSizeF size = QSizeF(element.image.size()).scaled(target.size(), Qt::KeepAspectRatio);
            target = QRectF(target.center() - QPointF(size.width() / 2, size.height() / 2), size);
        }
        painter.drawImage(target, element.image);
        break;
    }
    case Element::Kind::Barcode:
        return paintBarcode(painter, element, box, context);
    }
    return QString();
}

QString ElementPainter::paintText(QPainter& painter, const Element& element, const QRectF& box,
                                  const ValueContext& context)
{
    QList<int> sources;
    const QStringList lines = evaluatedLines(element, context, &sources);
    const QString text = lines.join(QLatin1Char('\n'));
    if (text.trimmed().isEmpty())
        return QString();
    const QRectF area = units(box);
    const int flags = int(element.align) | (element.wrap ? Qt::TextWordWrap : 0);
    const bool oneLine = lines.size() == 1 && !element.wrap;
    qreal points = element.font.size;
    QFont font = element.preparedFont;

    auto fits = [&](const QFont& f, qreal* needed) {
        const QFontMetricsF metrics(f);
        if (oneLine) {
            *needed = metrics.horizontalAdvance(text);
            return *needed <= area.width() + 0.5;
        }
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, area.width(), 1e9), flags, text);
        const qreal height = bounds.height() * element.lineHeight;
        *needed = bounds.width();
        return bounds.width() <= area.width() + 0.5 && (area.height() <= 0 || height <= area.height() + 0.5);
    };
    qreal width = 0;
    bool fitting = fits(font, &width);
    if (!fitting && element.minSize > 0 && element.minSize < points) {
        // One line shrinks in proportion; wrapped text in steps of a quarter point.
        if (oneLine && width > 0)
            points = std::max(element.minSize, std::floor(points * area.width() / width * 4) / 4);
        else
            points -= 0.25;
        for (;;) {
            font.setPixelSize(std::max(1, qRound(points * MmPerPoint * U)));
            fitting = fits(font, &width);
            if (fitting || points <= element.minSize)
                break;
            points = std::max(element.minSize, points - 0.25);
        }
    }
    if (!fitting)
        return paintCutText(painter, element, area, font, lines, sources);
    if (oneLine) {
        // The common case, a label's line: placed by its baseline, without a layout.
        // Measured on the painting thread, which loads the font once for itself anyway.
        const QFontMetricsF metrics(font);
        const qreal ascent = metrics.ascent(), descent = metrics.descent();
        qreal x = area.left();
        if (element.align & (Qt::AlignRight | Qt::AlignHCenter)) {
            const qreal width = metrics.horizontalAdvance(text);
            x = element.align & Qt::AlignRight ? area.right() - width
                                               : area.left() + (area.width() - width) / 2;
        }
        qreal baseline = area.top() + ascent;
        if (element.align & Qt::AlignBottom)
            baseline = area.bottom() - descent;
        else if (element.align & Qt::AlignVCenter)
            baseline = area.top() + (area.height() - ascent - descent) / 2 + ascent;
        setFontFor(painter, font);
        painter.setPen(element.color);
        painter.drawText(QPointF(x, baseline), text);
        return QString();
    }
    setFontFor(painter, font);
    painter.setPen(element.color);
    if (element.lineHeight == 1.0 || lines.size() < 2) {
        painter.drawText(area, flags, text);
        return QString();
    }
    // Lines set further apart (or closer) than the font's own spacing, each drawn on its own.
    const QFontMetricsF metrics(font);
    QList<QRectF> bounds;
    qreal total = 0;
    for (const QString& line : lines) {
        const QRectF b = metrics.boundingRect(QRectF(0, 0, area.width(), 1e9), flags,
                                              line.isEmpty() ? QStringLiteral(" ") : line);
        bounds << b;
        total += b.height() * element.lineHeight;
    }
    qreal y = area.top();
    if (element.align & Qt::AlignVCenter)
        y += (area.height() - total) / 2;
    else if (element.align & Qt::AlignBottom)
        y += area.height() - total;
    const int lineFlags = (flags & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
    for (int i = 0; i < lines.size(); ++i) {
        painter.drawText(QRectF(area.left(), y, area.width(), bounds[i].height()), lineFlags, lines[i]);
        y += bounds[i].height() * element.lineHeight;
    }
    return QString();
}

QString ElementPainter::paintCutText(QPainter& painter, const Element& element, const QRectF& area,
                                     const QFont& font, const QStringList& lines, const QList<int>& sources)
{
    // The text does not fit even at its smallest size: whole rows are kept as far as the box
    // holds them, the line that gives way losing its rows first, then the last lines; a row
    // wider than the box is cut. What goes is said, and the box clips whatever is drawn.
    const QFontMetricsF metrics(font);
    const qreal rowStep = metrics.lineSpacing() * element.lineHeight;
    QList<QStringList> rows;
    int total = 0;
    for (const QString& line : lines) {
        rows << (element.wrap ? wrappedRows(line, font, area.width()) : QStringList{line});
        total += int(rows.back().size());
    }
    int room = total;
    if (area.height() > 0)
        room = metrics.height() > area.height() + 0.5
                   ? 0
                   : 1 + int(std::floor((area.height() + 0.5 - metrics.height()) / rowStep));
    QList<int> kept;
    for (const QStringList& r : std::as_const(rows))
        kept << int(r.size());
    int excess = total - room;
    const int givingWay = int(sources.indexOf(element.giveWay));
    if (excess > 0 && givingWay >= 0) {
        const int taken = std::min(excess, kept[givingWay]);
        kept[givingWay] -= taken;
        excess -= taken;
    }
    for (int i = int(kept.size()) - 1; i >= 0 && excess > 0; --i) {
        const int taken = std::min(excess, kept[i]);
        kept[i] -= taken;
        excess -= taken;
    }

    QStringList lost;
    qreal used = 0;
    for (int k : std::as_const(kept))
        used += k * rowStep;
    qreal y = area.top();
    if (element.align & Qt::AlignBottom)
        y = std::max(area.top(), area.bottom() - used);
    else if (element.align & Qt::AlignVCenter)
        y = std::max(area.top(), area.top() + (area.height() - used) / 2);
    const int rowFlags = int(element.align & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    setFontFor(painter, font);
    painter.setPen(element.color);
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList& lineRows = rows[i];
        if (kept[i] < lineRows.size()) {
            const QString dropped = lineRows.mid(kept[i]).join(QString());
            lost << lineLoss(sources[i], dropped, kept[i] == 0);
        }
        for (int r = 0; r < kept[i]; ++r) {
            QString row = lineRows[r];
            const qsizetype fitting = fittingLength(row, metrics, area.width());
            if (fitting < row.size()) {
                lost << lineLoss(sources[i], row.mid(fitting), false);
                row.truncate(fitting);
            }
            painter.drawText(QRectF(area.left(), y, area.width(), metrics.height()), rowFlags, row);
            y += rowStep;
        }
    }
    painter.restore();
    return lost.join(QStringLiteral("; "));
}

QString ElementPainter::paintVerticalText(QPainter& painter, const Element& element, const QRectF& box,
                                          const ValueContext& context)
{
    QList<QStringList> lines;
    for (const QString& line : evaluatedLines(element, context))
        lines << VerticalText::cells(line, element.digits, element.dashBetweenDigits);
    bool any = false;
    for (const QStringList& line : std::as_const(lines))
        any = any || !line.isEmpty();
    if (!any)
        return QString();

    qreal points = element.font.size;
    QList<QStringList> columns;
    qreal cell = 0;
    for (;;) {
        cell = points * MmPerPoint; // one em, in mm
        const int perColumn = std::max(1, int(std::floor((box.height() + 0.001) / cell)));
        columns = VerticalText::columns(lines, perColumn);
        const qreal width = columns.size() * cell + (columns.size() - 1) * element.columnGap;
        if (width <= box.width() + 0.001 || element.minSize <= 0 || points <= element.minSize)
            break;
        points = std::max(element.minSize, points - 0.25);
    }
    // Columns that the box cannot hold even at the smallest size are left out, and said.
    const int room =
        std::max(0, int(std::floor((box.width() + element.columnGap + 0.001) / (cell + element.columnGap))));
    QString lost;
    if (columns.size() > room) {
        QString cells;
        for (const QStringList& column : columns.mid(room))
            cells += column.join(QString());
        lost = QStringLiteral("columns %1 to %2 left out: %3")
                   .arg(room + 1)
                   .arg(columns.size())
                   .arg(quoted(cells.remove(QChar(0x3000))));
        columns = columns.mid(0, room);
    }
    const QFont font = points == element.font.size ? element.preparedFont : makeFont(element.font, points);
    painter.setPen(element.color);
    for (int c = 0; c < columns.size(); ++c) {
        const QStringList& column = columns[c];
        const qreal x = box.right() - (c + 1) * cell - c * element.columnGap;
        qreal y = box.top();
        const qreal height = column.size() * cell;
        if (element.align & Qt::AlignBottom)
            y = box.bottom() - height;
        else if (element.align & Qt::AlignVCenter)
            y = box.top() + (box.height() - height) / 2;
        drawColumn(painter, font, column, units(QRectF(x, y, cell, cell)));
    }
    return lost;
}

QString ElementPainter::paintBoxes(QPainter& painter, const Element& element, const QRectF& box,
                                   const ValueContext& context, bool guides)
{
    const QStringList lines = evaluatedLines(element, context);
    const QString text = lines.join(QString());
    QStringList characters;
    for (int i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
        characters << text.mid(i, pair ? 2 : 1);
        i += pair ? 1 : 0;
    }
    const bool frames = element.frame && (guides || element.frameLayer == Element::Layer::Print);
    setFontFor(painter, element.preparedFont);
    for (int i = 0; i < element.boxCount; ++i) {
        const QRectF cell(box.left() + i * (element.boxWidth + element.boxGap), box.top(), element.boxWidth,
                          element.boxHeight);
        if (frames) {
            painter.setPen(QPen(element.frameColor, element.lineWidth * U));
            painter.drawRect(units(cell));
        }
        if (i < characters.size()) {
            painter.setPen(element.color);
            painter.drawText(units(cell), Qt::AlignCenter, characters[i]);
        }
    }
    if (characters.size() <= element.boxCount)
        return QString();
    return QStringLiteral("cut after %1 boxes: %2")
        .arg(element.boxCount)
        .arg(quoted(characters.mid(element.boxCount).join(QString())));
}

QString ElementPainter::paintBarcode(QPainter& painter, const Element& element, const QRectF& box,
                                     const ValueContext& context)
{
    const QString value = element.lines.front().evaluate(context);
    const QByteArray data = value.toUtf8();
    if (data.isEmpty())
        return QString();
    struct SymbolDeleter
    {
        void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
    };
    const bool qr = element.symbology == Element::Symbology::QrCode;
    const auto refused = [&](const QString& reason) {
        return QStringLiteral("no %1 made of %2: %3")
            .arg(qr ? QStringLiteral("QR code") : QStringLiteral("Code 128 barcode"), quoted(value), reason);
    };
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return refused(QStringLiteral("out of memory"));
    symbol->symbology = qr ? BARCODE_QRCODE : BARCODE_CODE128;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    const int encoded = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0);
    // A value the symbology cannot carry leaves the box empty and is told like text that did
    // not fit: a wrong or half code on the paper would be worse than none.
    if (encoded >= ZINT_ERROR)
        return refused(QString::fromUtf8(symbol->errtxt));
    if (!symbol->vector || symbol->vector->width <= 0 || symbol->vector->height <= 0)
        return refused(QStringLiteral("the symbol has no size"));
    const zint_vector* vector = symbol->vector;
    qreal sx = box.width() / vector->width;
    qreal sy = box.height() / vector->height;
    QPointF origin = box.topLeft();
    if (element.symbology == Element::Symbology::QrCode) {
        sx = sy = std::min(sx, sy); // square modules
        origin += QPointF((box.width() - vector->width * sx) / 2, (box.height() - vector->height * sy) / 2);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(element.color);
    for (const zint_vector_rect* r = vector->rectangles; r; r = r->next) {
        painter.drawRect(
            units(QRectF(origin.x() + r->x * sx, origin.y() + r->y * sy, r->width * sx, r->height * sy)));
    }
    painter.setBrush(Qt::NoBrush);
    return QString();
}

} // namespace quorrel
