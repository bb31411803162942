#include "quorrel/engine/RptTempIni.h"

#include "core/Big5Codec.h"
#include "exchange/InputFile.h"
#include "quorrel/engine/Quoted.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <climits>

namespace quorrel {
namespace {

// A value as it was written, without the double quotes it may stand in.
QByteArray unquoted(QByteArray raw)
{
    raw = raw.trimmed();
    if (raw.size() >= 2 && raw.startsWith('"') && raw.endsWith('"'))
        raw = raw.mid(1, raw.size() - 2);
    return raw;
}

// Whether bytes other than ASCII read as UTF-8: a value an editor wrote in UTF-8, not Big5.
bool looksLikeUtf8(const QByteArray& raw)
{
    if (std::all_of(raw.cbegin(), raw.cend(), [](char c) { return uchar(c) < 0x80; }))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(raw);
    return !decoder.hasError() && !text.isEmpty();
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
    const QString shownIni = shownPath(QDir::toNativeSeparators(iniPath));
    if (!QFileInfo::exists(iniPath))
        throw Error(QStringLiteral("找不到列印設定檔 %1。").arg(shownIni));
    auto unreadable = [&shownIni](const QString& why) {
        return Error(QStringLiteral("無法讀取列印設定檔 %1：%2。").arg(shownIni, why));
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
    // An editor may have saved it with a UTF-8 byte-order mark before the first section; its
    // values are then in UTF-8 too.
    const bool utf8 = content.startsWith("\xEF\xBB\xBF");
    if (utf8)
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
    auto raw = [&](const char* key) {
        const auto found = values.constFind(QByteArray(key));
        return found == values.cend() ? QByteArray() : unquoted(*found);
    };
    auto path = [&](const char* key, bool required) {
        const QByteArray bytes = raw(key);
        const QString value = utf8 ? QString::fromUtf8(bytes) : kovrin::Big5Codec::decode(bytes);
        if (value.isEmpty()) {
            if (!required)
                return QString();
            throw Error(QStringLiteral("列印設定檔 %1 的 [rpttemp] 區段沒有 %2 的值。")
                            .arg(shownIni, QLatin1String(key)));
        }
        // No file has a longer name; such a value is a mistake, and a costly one to carry on.
        if (bytes.size() >= PATH_MAX)
            throw Error(QStringLiteral("列印設定檔 %1 的 %2 太長（%3 個字元），不是檔案的路徑：%4。")
                            .arg(shownIni, QLatin1String(key))
                            .arg(value.size())
                            .arg(quoted(value)));
        return resolvePath(value, folder);
    };
    Report::Sources sources;
    sources.templatePath = path("path", true);
    sources.dataPath = path("tempfile", customerFile == CustomerFile::Required);
    sources.storePath = path("tempfile2", true);
    // A missing customer file in the exchange folder is a closed customer list; one whose
    // folder is not there either, or a path written in UTF-8, is a mistake, and would
    // otherwise be shown as a closed list.
    if (!sources.dataPath.isEmpty() && !QFileInfo::exists(sources.dataPath)) {
        const bool inUtf8 = !utf8 && looksLikeUtf8(raw("tempfile"));
        if (inUtf8 || !QFileInfo::exists(QFileInfo(sources.dataPath).absolutePath()))
            throw Error(
                QStringLiteral("列印設定檔 %1 的 tempfile 所指的客戶名單 %2 不存在%3。")
                    .arg(shownIni, shownPath(QDir::toNativeSeparators(sources.dataPath)),
                         inUtf8 ? QStringLiteral("（這個路徑是以 UTF-8 寫的，列印設定檔的值應以 Big5 編碼）")
                                : QStringLiteral("（連它的資料夾也不存在）")));
    }
    return sources;
}

} // namespace quorrel
