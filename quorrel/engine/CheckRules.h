#pragma once

#include "quorrel/engine/Template.h"

#include <QString>
#include <QStringList>

namespace quorrel {

/// The names of the layout check's rules and of the roles, as templates and reports spell them.
namespace CheckRules {

inline const QString PostcodeHeight = QStringLiteral("postcodeHeight");
inline const QString PostcodeAlone = QStringLiteral("postcodeAlone");
inline const QString CharHeight = QStringLiteral("charHeight");
inline const QString LabelSize = QStringLiteral("labelSize");
inline const QString SenderDistance = QStringLiteral("senderDistance");
inline const QString StampArea = QStringLiteral("stampArea");
inline const QString Fits = QStringLiteral("fits");

inline const QStringList& all()
{
    static const QStringList rules{PostcodeHeight, PostcodeAlone, CharHeight, LabelSize,
                                   SenderDistance, StampArea,     Fits};
    return rules;
}

/// The roles in the order of Role, None first (written as "none").
inline const QStringList& roleNames()
{
    static const QStringList names{QStringLiteral("none"),    QStringLiteral("postcode"),
                                   QStringLiteral("address"), QStringLiteral("recipient"),
                                   QStringLiteral("sender"),  QStringLiteral("stampArea")};
    return names;
}

inline QString roleName(Role role)
{
    return roleNames().at(int(role));
}

// The post's figures, in millimetres.
constexpr double PostcodeMinMm = 2.4;
constexpr double PostcodeMaxMm = 6.0;
constexpr double CharMinMm = 4.0;
constexpr double LabelMinWidthMm = 70.0;
constexpr double LabelMinHeightMm = 25.0;
constexpr double SenderMinDistanceMm = 15.0;

} // namespace CheckRules

} // namespace quorrel
