#pragma once

class ProgramFolder;

/// Names a program folder's settings files in the per-user settings, as a site does to point
/// the program at its database; undone when it goes. Tests turn on QStandardPaths' test mode
/// first, so the user's own settings are never touched.
class UserSettings
{
public:
    explicit UserSettings(ProgramFolder& folder);
    ~UserSettings();
    UserSettings(const UserSettings&) = delete;
    UserSettings& operator=(const UserSettings&) = delete;
};
