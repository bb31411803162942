#include "quorrel/engine/RptTempIni.h"

#include "core/Big5Codec.h"
#include "exchange/InputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace quorrel {
namespace {

// The text of a value as it was written (Big5, optionally in double quotes).
QString decodeValue(QByteArray raw)
{
    raw = raw.trimmed();
    if (raw.size() >= 2 && raw.startsWith('"') && raw.endsWith('"'))
        raw = raw.mid(1, raw.size() - 2);
    return kovrin::Big5Codec::decode(raw);
}

// A path as the program wrote it. The program folder may have been written with Windows
// separators before the relative name; a name that does not exist as written is tried with
// forward slashes. Relative paths are taken from the INI file's own folder.
QString resolvePath(const QString& written, const QDir& iniFolder)
{
    const QString asWritten = iniFolder.absoluteFilePath(written);
    if (QFileInfo::exists(asWritten) || !written.contains(QLatin1Char('\\')))
        return asWritten;
    const QString withSlashes =
        iniFolder.absoluteFilePath(QString(written).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return QFileInfo::exists(withSlashes) ? withSlashes : asWritten;
}

} // namespace

Report::Sources RptTempIni::read(const QString& iniPath, CustomerFile customerFile)
{
    if (!QFileInfo::exists(iniPath))
        throw Error(QStringLiteral("找不到列印設定檔 %1。").arg(QDir::toNativeSeparators(iniPath)));
    auto unreadable = [&iniPath](const QString& why) {
        return Error(
            QStringLiteral("無法讀取列印設定檔 %1：%2。").arg(QDir::toNativeSeparators(iniPath), why));
    };
    if (const QString refused = exchange::InputFile::refusal(iniPath); !refused.isEmpty())
        throw unreadable(QStringLiteral("it ") + refused);
    QByteArray content;
    try {
        // The program writes a few lines; anything much larger is no rpttemp.ini.
        content = exchange::InputFile::read(iniPath, 256 * 1024, QStringLiteral("the file"));
    } catch (const Error& e) {
        throw unreadable(e.message());
    }
    // An editor may have saved it with a UTF-8 byte-order mark before the first section.
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);

    QHash<QByteArray, QByteArray> values; // key in lower case -> raw value, section rpttemp only
    bool inSection = false;
    const QList<QByteArray> lines = content.split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            inSection = close > 0 && line.mid(1, close - 1).trimmed().toLower() == "rpttemp";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inSection || equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed().toLower();
        if (!values.contains(key)) // the first of repeated keys counts, as with the Windows reader
            values.insert(key, line.mid(equals + 1));
    }

    const QDir folder = QFileInfo(iniPath).absoluteDir();
    auto path = [&](const char* key, bool required) {
        const auto found = values.constFind(QByteArray(key));
        const QString value = found == values.cend() ? QString() : decodeValue(*found);
        if (value.isEmpty()) {
            if (!required)
                return QString();
            throw Error(QStringLiteral("列印設定檔 %1 的 [rpttemp] 區段沒有 %2 的值。")
                            .arg(QDir::toNativeSeparators(iniPath), QLatin1String(key)));
        }
        return resolvePath(value, folder);
    };
    Report::Sources sources;
    sources.templatePath = path("path", true);
    sources.dataPath = path("tempfile", customerFile == CustomerFile::Required);
    sources.storePath = path("tempfile2", true);
    return sources;
}

} // namespace quorrel
