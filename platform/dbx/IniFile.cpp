/*
 * Reads an INI text into a list of sections, each with its key and value pairs in file order.
 * Nothing is merged: when a section name occurs twice, lookups see only the first.
 */
#include "dbx/IniFile.h"

#include <QFile>
#include <QFileInfo>

namespace dbx {

std::optional<IniFile> IniFile::load(const QString& path, QString* error)
{
    QFile file(path);
    const QFileInfo info(path);
    QString reason;
    // An empty reason is how the caller tells a missing file from an unreadable one.
    if (!info.exists())
        reason.clear();
    else if (info.isDir())
        reason = QStringLiteral("it is a folder");
    else if (!file.open(QIODevice::ReadOnly))
        reason = file.errorString();
    else
        return parse(QString::fromUtf8(file.readAll()));
    if (error)
        *error = reason;
    return std::nullopt;
}

IniFile IniFile::parse(const QString& text)
{
    IniFile ini;
    // Points into the last section and is taken anew after each append, which may move the list's
    // elements. Lines before the first header have no section and are dropped.
    Entries* current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            ini.m_sections.append({line.mid(1, line.size() - 2).trimmed(), {}});
            current = &ini.m_sections.last().second;
            continue;
        }
        // Only the first equals sign splits, so A=b=c gives A the value b=c; a line with no key
        // before the sign is skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (current && eq > 0)
            current->append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return ini;
}

bool IniFile::hasSection(const QString& section) const
{
    for (const auto& s : m_sections)
        if (s.first.compare(section, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

IniFile::Entries IniFile::entries(const QString& section) const
{
    for (const auto& s : m_sections)
        if (s.first.compare(section, Qt::CaseInsensitive) == 0)
            return s.second;
    return {};
}

} // namespace dbx
