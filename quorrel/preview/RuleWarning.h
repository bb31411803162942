#pragma once

#include "quorrel/engine/CheckFindings.h"

#include <QToolButton>

namespace quorrel {

/// The status line's warning that the layout breaks the post's rules: the first breach and
/// the count, all of them on a click. Printing goes on; the site decides.
class RuleWarning : public QToolButton
{
    Q_OBJECT

public:
    explicit RuleWarning(QWidget* parent = nullptr);

    /// Shows what the layout check found; hidden when every rule holds.
    void setFindings(const CheckFindings& findings);
    /// The breaches as the list shows them, one a line.
    QStringList lines() const;

private:
    void showAll();

    CheckFindings m_findings;
};

} // namespace quorrel
