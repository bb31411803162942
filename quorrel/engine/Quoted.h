#pragma once

#include "exchange/ShownPath.h"

#include <QString>

namespace quorrel {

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

/// A file's path for a message, shortened in its middle when huge (the data layer's rule).
using exchange::shownPath;

} // namespace quorrel
