#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace dbx {

/// A read-only INI text file whose section and key names match without regard to case,
/// as the database settings files are written by hand on many sites.
class IniFile
{
public:
    using Entries = QList<QPair<QString, QString>>;

    /// Reads path; nothing when the file is not there or cannot be read, and then, in error,
    /// why it could not be read (empty when it is not there).
    static std::optional<IniFile> load(const QString& path, QString* error = nullptr);
    static IniFile parse(const QString& text);

    bool hasSection(const QString& section) const;
    /// The key=value lines of a section in file order; empty when the section is missing.
    Entries entries(const QString& section) const;

private:
    QList<QPair<QString, Entries>> m_sections;
};

} // namespace dbx
