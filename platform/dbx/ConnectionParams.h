#pragma once

#include "dbx/IniFile.h"

#include <QString>

namespace dbx {

/// The key=value settings of a connection, looked up without regard to case.
class ConnectionParams
{
public:
    ConnectionParams() = default;
    ConnectionParams(IniFile::Entries entries, QString sourcePath)
        : m_entries(std::move(entries)), m_sourcePath(std::move(sourcePath))
    {}

    bool contains(const QString& key) const;
    QString value(const QString& key, const QString& fallback = {}) const;
    /// True or False (any case); fallback when the key is absent. Other values are refused.
    bool boolValue(const QString& key, bool fallback) const;
    /// A whole number; fallback when the key is absent. Other values are refused.
    int intValue(const QString& key, int fallback) const;

    /// Refuses the value of key, naming the settings file it came from.
    [[noreturn]] void refuse(const QString& key, const QString& expected) const;

private:
    IniFile::Entries m_entries;
    QString m_sourcePath;
};

} // namespace dbx
