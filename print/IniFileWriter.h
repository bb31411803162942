#pragma once

#include <QString>

/// Writes keys into an INI file, one key at a time, as the report previewer and other tools
/// expect such files: values in Big5, section and key names matched without regard to case.
///
/// Everything else in an existing file (other sections and keys, comments, blank lines, the
/// file's line endings) stays as it was. Each write replaces the file whole through a file
/// written beside it and renamed over it, so the file is never left half written.
class IniFileWriter
{
public:
    explicit IniFileWriter(QString fileName) : m_fileName(std::move(fileName)) {}

    /// Sets key in section to value, adding the section or the key where they are missing.
    /// Throws kovrin::EFileError "Unable to write to <file name>" when the file cannot be
    /// read or replaced, and one naming the character when the value has no Big5 form.
    void writeString(const QString& section, const QString& key, const QString& value);

    const QString& fileName() const { return m_fileName; }

private:
    [[noreturn]] void fail() const;

    QString m_fileName;
};
