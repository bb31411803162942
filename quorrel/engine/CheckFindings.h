#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <limits>

namespace quorrel {

/// One figure the layout check measured: a rule, where, and the millimetres found.
struct CheckFigure
{
    QString rule;     ///< e.g. charHeight (CheckRules)
    QString element;  ///< e.g. "elements[1] (text)", or "grid"
    QString role;     ///< e.g. address; empty for none
    int line = -1;    ///< the template's line of the element's text (0-based); -1: the whole element
    int page = -1;    ///< 0-based; -1: not measured on a printed page (the layout's own measure, or
                      ///< a specimen at the smallest size the element may print)
    int seq = 0;      ///< the customer's number in the print; 0: none
    QString customer; ///< the customer as the print names it (the recipient's first line)
    double value = 0; ///< mm
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool numeric = true; ///< false: a yes/no rule (postcodeAlone, fits), said in what
    bool holds = true;
    QRectF ink;   ///< mm on the page: what was measured
    QRectF other; ///< senderDistance: the recipient's ink; stampArea: the stamp area
    QString what; ///< what was found, in words, e.g. 3.52 mm tall
    QString note; ///< e.g. at 9 pt, the smallest size it may print
};

/// A rule broken: its worst figure and how many customers break it.
struct CheckBreach
{
    CheckFigure worst;
    int customers = 0;
    /// One line: elements[1] (text) address, line 2: charHeight: ... (customer 24, page 24)
    QString message() const;
};

/// What the layout check found for a layout and its data.
struct CheckFindings
{
    bool hasRoles = false;      ///< false: the layout gives no element a role, and nothing is checked
    int figureCount = 0;        ///< figures measured
    QList<CheckFigure> figures; ///< every figure, when asked for
    QList<CheckBreach> breaches;
    QStringList switchedOff; ///< the rules the template switches off
    QString why;             ///< the template's reason for switching them off

    /// Lines for the rules switched off: check: labelSize switched off: <why>
    QStringList switchedOffMessages() const;
    /// One figure as a stable line of key=value words (mm with two decimals).
    static QString figureLine(const CheckFigure& figure);
};

} // namespace quorrel
