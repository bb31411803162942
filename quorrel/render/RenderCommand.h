#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace quorrel {

/// quorrel-render's work: reads its arguments, renders the report to PDF or PNG pages, or
/// checks a layout against the post's rules (CheckCommand).
class RenderCommand
{
public:
    enum ExitCode { Success = 0, Failure = 1, BadInput = 2, RuleBroken = 3 };

    /// Runs with arguments (without the program name); the usage asked for with --help goes to
    /// output, messages to errors.
    static int run(const QStringList& arguments, QTextStream& output, QTextStream& errors);

    /// Page numbers (0-based) from a range such as "1-3,5" of pages 1..pageCount; throws Error.
    static QList<int> parsePages(const QString& range, int pageCount);
};

} // namespace quorrel
