#pragma once

#include <QString>

namespace exchange {

/// text in double quotes for a message, cut to its first few hundred characters with "…", so
/// that a huge value makes a short message.
inline QString quoted(const QString& text, qsizetype most = 200)
{
    if (text.size() <= most)
        return QLatin1Char('"') + text + QLatin1Char('"');
    // A surrogate pair is kept whole.
    const qsizetype cut = text.at(most - 1).isHighSurrogate() ? most - 1 : most;
    return QLatin1Char('"') + text.left(cut) + QStringLiteral("…\"");
}

/// A path as a message shows it: whole when short, else its start and its end (the file's name)
/// around "…", about most characters in all, so that a huge path made by mistake makes a short
/// message.
inline QString shownPath(const QString& path, qsizetype most = 200)
{
    if (path.size() <= most)
        return path;
    qsizetype head = most / 2;
    qsizetype tail = most - head;
    // A surrogate pair is kept whole on either side of the cut.
    if (path.at(head - 1).isHighSurrogate())
        --head;
    if (path.at(path.size() - tail).isLowSurrogate())
        --tail;
    return path.left(head) + QStringLiteral("…") + path.right(tail);
}

} // namespace exchange
