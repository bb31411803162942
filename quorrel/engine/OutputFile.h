#pragma once

#include "quorrel/engine/Report.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

namespace quorrel {

/// The one way the previewer writes a file of its output (a PDF, a picture): into a new file
/// beside it, every write checked, forced to the disk, and only then renamed over the old file,
/// so that a full disk or a failing device leaves the old file as it was and no broken one.
class OutputFile
{
public:
    /// Starts the new file beside path; what names the kind of file in messages ("PDF file",
    /// "picture"). Throws Error naming the file and the reason.
    OutputFile(const QString& path, const QString& what);
    /// An output never finished leaves nothing behind: its new file is removed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Where the content goes. A failed write shows in finish().
    QIODevice& device() { return *m_device; }
    /// Forces the content to the disk and renames it over path. Throws Error naming the file and
    /// the reason, e.g. "No space left on device"; the old file then stays as it was.
    void finish();
    /// The error for path with reason, in the words of finish()'s.
    Error failure(const QString& reason) const;

    /// Writes content to path in one go.
    static void write(const QString& path, const QByteArray& content, const QString& what);

private:
    void discard();

    QString m_path;
    QString m_what;
    QByteArray m_partName;
    int m_fd = -1;
    std::unique_ptr<QIODevice> m_device;
    bool m_renamed = false;
};

} // namespace quorrel
