/*
 * Opens the report, has its layout checked and turns the findings into lines of text and an exit
 * code. Results go to output; failures and the note about missing data go to errors, so output can
 * be read on its own. Figures come first, then switched-off rules, breaches and one closing
 * summary line.
 */
#include "CheckCommand.h"
#include "RenderCommand.h"

#include <QTextStream>

namespace quorrel {

int CheckCommand::run(const Report::Sources& sources, bool figures, QTextStream& output, QTextStream& errors)
{
    const QString file = sources.templatePath;
    CheckFindings found;
    try {
        const std::unique_ptr<Report> report = Report::open(sources);
        if (!report->hasCustomerData())
            errors << "quorrel-render: "
                   << (sources.dataPath.isEmpty() ? QStringLiteral("--data") : sources.dataPath)
                   << ": no data file; the layout is measured on specimen texts at the sizes it may print"
                   << Qt::endl;
        // An Error thrown while measuring ends in BadInput just like one from opening the files.
        found = report->checkLayout(figures);
    } catch (const Error& e) {
        errors << "quorrel-render: " << e.message() << Qt::endl;
        return RenderCommand::BadInput;
    }
    if (figures) {
        for (const CheckFigure& figure : std::as_const(found.figures))
            output << CheckFindings::figureLine(figure) << Qt::endl;
    }
    for (const QString& line : found.switchedOffMessages())
        output << file << ": " << line << Qt::endl;
    for (const CheckBreach& breach : std::as_const(found.breaches))
        output << file << ": " << breach.message() << Qt::endl;
    // Asked before the breaches, because an empty list would otherwise be reported as rules that
    // hold although nothing was measured against them.
    if (!found.hasRoles)
        output << file << ": no element has a role (postcode, address, recipient, sender, stampArea): "
               << "nothing to check" << Qt::endl;
    else if (found.breaches.isEmpty())
        output << file << ": the post's rules hold (" << found.figureCount << " figures measured)"
               << Qt::endl;
    else
        output << file << ": " << found.breaches.size()
               << (found.breaches.size() == 1 ? " breach" : " breaches") << " of the post's rules"
               << Qt::endl;
    // Only breaches decide the code: a template without roles and with no breaches ends in
    // Success.
    return found.breaches.isEmpty() ? RenderCommand::Success : RenderCommand::RuleBroken;
}

} // namespace quorrel
