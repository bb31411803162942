#pragma once

#include "quorrel/engine/ValueText.h"
#include "quorrel/engine/VerticalText.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace quorrel {

/// A font as a template names it: family, size in points, weight and slant.
struct FontSpec
{
    QString family;
    qreal size = 10;
    bool bold = false;
    bool italic = false;
};

/// What a piece of a layout is to the post, for the layout check (LayoutCheck).
enum class Role { None, Postcode, Address, Recipient, Sender, StampArea };

/// One thing drawn on a page, placed in millimetres.
struct Element
{
    enum class Kind { Text, VText, Boxes, Line, Rect, Image, Barcode };
    enum class Layer { Print, Guide };
    using Digits = VerticalText::Digits; ///< how a vtext writes digits
    enum class Symbology { Code128, QrCode };

    Kind kind = Kind::Text;
    QString where; ///< "elements[3] (text)", for messages
    QRectF box;    ///< mm; a line runs from topLeft to bottomRight
    QColor color = Qt::black;
    Layer layer = Layer::Print;
    bool onEmptyRows = false;
    /// One role for the element, or one for each line of its text; empty: none.
    std::vector<Role> roles;
    Role roleOfLine(int line) const
    {
        if (roles.empty())
            return Role::None;
        return roles.size() == 1 ? roles.front() : roles.at(std::size_t(line));
    }
    bool hasRole(Role role) const { return std::find(roles.begin(), roles.end(), role) != roles.end(); }

    // text, vtext, boxes, barcode
    std::vector<ValueText> lines; ///< one per line of text (barcode: the value)
    FontSpec font;
    QFont preparedFont; ///< font at its size, made once so that its glyphs stay cached
    qreal minSize = 0;  ///< points; 0 = never shrink
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = false;
    qreal letterSpacing = 0; ///< mm
    qreal lineHeight = 1.0;  ///< times the font's line spacing
    int giveWay = -1;        ///< the line cut first when the text does not fit; -1: the last lines

    // vtext
    Digits digits = Digits::FullWidth;
    QString dashBetweenDigits; ///< e.g. 之; empty keeps the dash (written vertically)
    qreal columnGap = 0;       ///< mm

    // boxes
    int boxCount = 0;
    qreal boxWidth = 0, boxHeight = 0, boxGap = 0;
    bool frame = false;
    Layer frameLayer = Layer::Guide;
    QColor frameColor = Qt::red;

    // line, rect
    qreal lineWidth = 0.2; ///< mm
    Qt::PenStyle penStyle = Qt::SolidLine;
    qreal radius = 0;
    QColor fill; ///< invalid = not filled

    // image
    QImage image;
    bool keepAspect = true;

    // barcode
    Symbology symbology = Symbology::Code128;
};

struct Band
{
    qreal height = 0; ///< mm
    std::vector<Element> elements;
};

struct SortKey
{
    ValueText key;
    bool descending = false;
    bool numeric = false;
};

/// A parsed template: its kind, paper, and what each kind draws where.
struct Template
{
    enum class Kind { Grid, Page, Table };

    QString path;
    QString title;
    Kind kind = Kind::Page;
    QPageLayout pageLayout;
    std::vector<SortKey> sort;
    std::vector<Element> elements; ///< per label (grid), per page (page, table)

    struct Grid
    {
        int columns = 1, rows = 1;
        qreal labelWidth = 0, labelHeight = 0;
        qreal left = 0, top = 0;      ///< the first label's corner from the paper's corner, mm
        qreal pitchX = 0, pitchY = 0; ///< from one label's corner to the next one's
        bool byColumn = false;
    } grid;

    struct Table
    {
        Band pageHeader, detail, pageFooter, reportFooter;
        int rowsPerPage = 1;
        bool fillEmptyRows = false;
    } table;

    /// Rules of the layout check that the site has switched off, and why.
    struct Check
    {
        QStringList ignore;
        QString why;
    } check;

    /// The paper's size in mm as it is painted (orientation applied).
    QSizeF paperSize() const { return pageLayout.fullRect(QPageLayout::Millimeter).size(); }
};

} // namespace quorrel
