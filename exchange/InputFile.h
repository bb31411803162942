#pragma once

#include <QByteArray>
#include <QString>

namespace exchange {

/// Files the previewer reads from outside (rpttemp.ini, templates, pictures, data files): only a
/// regular file is opened, and without blocking, so that a pipe or a device named by mistake is
/// refused by name instead of hanging the reader.
class InputFile
{
public:
    /// Why path cannot be read as a file ("does not exist", "is a folder", "is a device", "is a
    /// pipe or socket"), or empty when it is a regular file.
    static QString refusal(const QString& path);

    /// The whole file, at most maxBytes; throws Error naming the file, what it is ("the
    /// template"), and why it cannot be read.
    static QByteArray read(const QString& path, qint64 maxBytes, const QString& what);
};

} // namespace exchange
