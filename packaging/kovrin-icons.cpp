// kovrin-icons FOLDER SIZE...: writes the program icon as FOLDER/<size>x<size>/apps/kovrin.png
// for each size, for the menu's icon theme.
#include "app/Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

// Stops at the first size that fails, so icons already written for earlier sizes stay on disk.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: kovrin-icons FOLDER SIZE...\n";
        return 2;
    }
    for (const QString& sizeText : args.mid(1)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        // The second placeholder occurs twice, and one arg() call fills both: size 48 gives
        // FOLDER/48x48/apps.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args.first()).arg(size);
        // The tests run left to right, so a text that is no positive number is refused before any
        // folder is made. mkpath() also succeeds when the folder is already there.
        if (!ok || size < 1 || !QDir().mkpath(folder) ||
            !Pictures::programIcon(size).save(folder + QStringLiteral("/kovrin.png"))) {
            QTextStream(stderr) << "kovrin-icons: cannot write the " << sizeText << " icon into " << folder
                                << "\n";
            return 1;
        }
    }
    return 0;
}
