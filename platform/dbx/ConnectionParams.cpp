/*
 * Looks settings up by scanning the entries in order, so the first of two equal keys wins. The
 * typed getters build on value and send unreadable text to refuse, which throws.
 */
#include "dbx/ConnectionParams.h"

#include "dbx/DatabaseError.h"

namespace dbx {

bool ConnectionParams::contains(const QString& key) const
{
    for (const auto& e : m_entries)
        if (e.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ConnectionParams::value(const QString& key, const QString& fallback) const
{
    for (const auto& e : m_entries)
        if (e.first.compare(key, Qt::CaseInsensitive) == 0)
            return e.second;
    return fallback;
}

bool ConnectionParams::boolValue(const QString& key, bool fallback) const
{
    // Absence is tested apart from the value: a key written with nothing after its equals sign is
    // present, so it is refused rather than given the fallback.
    if (!contains(key))
        return fallback;
    const QString v = value(key).trimmed();
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    refuse(key, QStringLiteral("True or False"));
}

int ConnectionParams::intValue(const QString& key, int fallback) const
{
    if (!contains(key))
        return fallback;
    bool ok = false;
    const int v = value(key).trimmed().toInt(&ok);
    if (!ok)
        refuse(key, QStringLiteral("a whole number"));
    return v;
}

void ConnectionParams::refuse(const QString& key, const QString& expected) const
{
    // One arg call with all four texts fills the places in a single pass, so a %2 inside the value
    // stays as written.
    throw EDatabaseError(QStringLiteral("Invalid value '%1' for %2 in '%3': expected %4")
                             .arg(value(key), key, m_sourcePath, expected));
}

} // namespace dbx
