#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

/// The shipped layouts changed as a site might change them, each change breaking one of the
/// post's rules: the layout check must find each with its figure, and its figures must agree
/// with the PDF's.
struct LayoutVariant
{
    QString name;
    int layout = 0;   ///< the shipped Kovrin<N>.rtm it changes
    QString rule;     ///< the rule it breaks
    QString element;  ///< how the check names the element, e.g. "elements[1] (boxes) postcode"
    QString customer; ///< the customer named, where only some break it, e.g. "customer 24 (page 24)"
    std::function<void(QJsonObject& layout)> change;

    /// Every variant.
    static QList<LayoutVariant> all();
    /// The shipped layout as it is (no change).
    static LayoutVariant shipped(int layout);

    /// Writes the layout with the change into folder (with any picture it names); returns its
    /// path, or an empty text and failure.
    QString write(const QString& folder, QString* failure) const;
};
