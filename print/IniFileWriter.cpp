#include "print/IniFileWriter.h"

#include "core/Big5Codec.h"
#include "core/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

namespace {

struct Line
{
    QByteArray text;   ///< without its ending
    QByteArray ending; ///< "\r\n", "\n" or nothing (the last line of a file without one)
};

std::vector<Line> splitLines(const QByteArray& bytes)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        if (newline < 0) {
            lines.push_back(Line{bytes.mid(start), {}});
            break;
        }
        const bool crlf = newline > start && bytes[newline - 1] == '\r';
        lines.push_back(Line{bytes.mid(start, newline - start - (crlf ? 1 : 0)),
                             crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n")});
        start = newline + 1;
    }
    return lines;
}

QString decoded(const QByteArray& bytes)
{
    return kovrin::Big5Codec::decode(bytes).trimmed();
}

// The name of a "[section]" line, or a null string for any other line.
QString sectionName(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith('['))
        return {};
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0)
        return {};
    return decoded(trimmed.mid(1, close - 1));
}

// The key of a "key=value" line, or a null string for comments and other lines.
QString keyName(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.startsWith(';') || trimmed.startsWith('#'))
        return {};
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return {};
    return decoded(line.left(equals));
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray big5(const QString& text, const QString& fileName)
{
    const std::optional<QByteArray> bytes = kovrin::Big5Codec::encode(text);
    if (!bytes)
        throw kovrin::EFileError(
            QStringLiteral("Unable to write to %1: the Big5 character set has no character '%2'")
                .arg(fileName, kovrin::Big5Codec::firstUnencodable(text)));
    return *bytes;
}

} // namespace

void IniFileWriter::fail() const
{
    throw kovrin::EFileError(QStringLiteral("Unable to write to %1").arg(m_fileName));
}

void IniFileWriter::writeString(const QString& section, const QString& key, const QString& value)
{
    const QByteArray entry = big5(key, m_fileName) + '=' + big5(value, m_fileName);

    QByteArray existing;
    if (QFileInfo::exists(m_fileName)) {
        QFile file(m_fileName);
        if (!file.open(QIODevice::ReadOnly))
            fail();
        existing = file.readAll();
    }
    std::vector<Line> lines = splitLines(existing);
    // New lines end as the file's lines do.
    QByteArray ending = QByteArrayLiteral("\n");
    for (const Line& line : lines)
        if (!line.ending.isEmpty()) {
            ending = line.ending;
            break;
        }

    // The section's first line, and the line after its last entry (blank lines and comments
    // that follow the entries stay below the new key).
    qsizetype sectionAt = -1;
    qsizetype insertAt = -1;
    bool written = false;
    for (qsizetype i = 0; i < qsizetype(lines.size()) && !written; ++i) {
        const QString name = sectionName(lines[std::size_t(i)].text);
        if (!name.isNull()) {
            if (sectionAt >= 0)
                break; // the next section begins
            if (sameName(name, section)) {
                sectionAt = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionAt < 0)
            continue;
        const QString k = keyName(lines[std::size_t(i)].text);
        if (!k.isNull() && sameName(k, key)) {
            // The key keeps its place and its spelling; only the value changes.
            Line& line = lines[std::size_t(i)];
            line.text = line.text.left(line.text.indexOf('=') + 1) + big5(value, m_fileName);
            written = true;
        } else if (!lines[std::size_t(i)].text.trimmed().isEmpty()) {
            insertAt = i + 1;
        }
    }
    if (!written) {
        if (!lines.empty() && lines.back().ending.isEmpty())
            lines.back().ending = ending;
        if (sectionAt < 0) {
            lines.push_back(Line{'[' + big5(section, m_fileName) + ']', ending});
            insertAt = qsizetype(lines.size());
        }
        lines.insert(lines.begin() + insertAt, Line{entry, ending});
    }

    QByteArray out;
    out.reserve(existing.size() + entry.size() + 8);
    for (const Line& line : lines)
        out += line.text + line.ending;
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        fail();
}
