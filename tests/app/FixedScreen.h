#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

/// Puts the offscreen platform on one desktop of 1024 x 768 at 96 dpi, so that where windows
/// go can be checked in figures. Call before the application is made; keep `folder` alive
/// while it runs. False when the screen's description cannot be written.
inline bool useFixedScreen(const QTemporaryDir& folder)
{
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(
        R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    return true;
}
