/*
 * Points the per-user DBExpress settings at a test's program folder while the object lives. The
 * stored values are paths into that folder, so the folder has to outlive this object.
 */
#include "UserSettings.h"

#include "ProgramFolder.h"

#include <QSettings>

UserSettings::UserSettings(ProgramFolder& folder)
{
    // The program's own folder has no driver library in a test: name it by its full path.
    folder.writeDrivers(QStringLiteral("[Interbase]\nLibraryName=%1\nVendorLib=libfbclient.so.2\n"
                                       "GetDriverFunc=getSQLDriverINTERBASE\n")
                            .arg(QStringLiteral(KOVRIN_PROGRAM_DIR "/libdbxint.so")));
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Borland"),
                       QStringLiteral("DBExpress"));
    // The values reach the disk at the latest when settings is destroyed at the end of the
    // constructor.
    settings.setValue(QStringLiteral("Connection Registry File"),
                      folder.path() + QStringLiteral("dbxconnections.ini"));
    settings.setValue(QStringLiteral("Driver Registry File"),
                      folder.path() + QStringLiteral("dbxdrivers.ini"));
}

UserSettings::~UserSettings()
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Borland"),
                       QStringLiteral("DBExpress"));
    // Removes all keys of this settings file, not just the two set above.
    settings.clear();
}
