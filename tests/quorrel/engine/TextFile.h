#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

/// Writes content to path, replacing the file; returns path, or an empty text when the file
/// cannot be written (so a test's open of it fails visibly).
inline QString writeTextFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return {};
    return path;
}
