/*
 * A tool button that stays hidden until the layout check reports breaches. setFindings() keeps a
 * copy of the findings and words the button from the count and the first breach. A click runs
 * showAll(), which builds the full list from that same copy.
 */
#include "quorrel/preview/RuleWarning.h"

#include "quorrel/preview/PreviewLauncher.h"

#include <QMessageBox>

namespace quorrel {

namespace {

constexpr int kShownInLine = 64; // characters of the first breach in the status line

} // namespace

RuleWarning::RuleWarning(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("ruleWarning"));
    setAutoRaise(true);
    setStyleSheet(QStringLiteral("color: #c00000;"));
    setToolTip(QStringLiteral("按此檢視版面不符郵局規定之處"));
    hide();
    connect(this, &QToolButton::clicked, this, &RuleWarning::showAll);
}

void RuleWarning::setFindings(const CheckFindings& findings)
{
    m_findings = findings;
    const int count = int(findings.breaches.size());
    setVisible(count > 0);
    // The old text may stay, as the button is hidden and is worded anew before it matters again.
    if (count == 0)
        return;
    QString first = findings.breaches.first().message();
    // A message of 80 characters keeps its first 63 and gets an ellipsis, 64 in all.
    if (first.size() > kShownInLine)
        first = first.left(kShownInLine - 1) + QChar(0x2026);
    setText(QStringLiteral("⚠ %1 項不符郵局規定：%2").arg(count).arg(first));
}

QStringList RuleWarning::lines() const
{
    QStringList lines;
    for (const CheckBreach& breach : m_findings.breaches)
        lines << breach.message();
    return lines;
}

void RuleWarning::showAll()
{
    QStringList text = lines();
    // Switched-off rules are listed after the breaches but are not part of the count in the
    // heading.
    for (const QString& line : m_findings.switchedOffMessages())
        text << line;
    QMessageBox box(QMessageBox::Warning, PreviewLauncher::caption(),
                    QStringLiteral("版面有 %1 項不符郵局規定（仍可列印，由貴單位決定）：")
                        .arg(m_findings.breaches.size()),
                    QMessageBox::Close, this);
    box.setObjectName(QStringLiteral("ruleList"));
    // At most 20 lines go into the box itself, to keep its height in bounds; the details hold them
    // all.
    box.setInformativeText(text.mid(0, 20).join(QLatin1Char('\n')) +
                           (text.size() > 20 ? QStringLiteral("\n⋯") : QString()));
    box.setDetailedText(text.join(QLatin1Char('\n')));
    box.exec();
}

} // namespace quorrel
