#pragma once

#include "quorrel/engine/Report.h"

#include <QByteArray>
#include <QString>

namespace quorrel {

/// The one way the previewer writes a file of its output (a PDF, a picture): into a new file
/// beside it, every write checked, forced to the disk, and only then renamed over the old file,
/// so that a full disk or a failing device leaves the old file as it was and no broken one.
class OutputFile
{
public:
    /// Writes content to path; what names the kind of file in messages ("PDF file", "picture").
    /// Throws Error naming the file and the reason, e.g. "No space left on device".
    static void write(const QString& path, const QByteArray& content, const QString& what);
};

} // namespace quorrel
