#include "LockFolder.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fbdriver::LockFolder {
namespace {

// A folder that only this user can change: a real folder (no link), owned by this user and
// writable by nobody else. Made (mode 0700) when missing.
bool ownPrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && ::access(path.c_str(), R_OK | W_OK | X_OK) == 0;
}

std::string temporaryRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp == '/' ? tmp : "/tmp";
}

} // namespace

const char* chooseForThisUser()
{
    const char* set = std::getenv("FIREBIRD_LOCK");
    if (set && *set)
        return nullptr;
    // Missing, the engine makes the default folder for this user; usable, it is shared as meant.
    struct stat info;
    if (::stat(kDefault, &info) != 0 || ::access(kDefault, R_OK | W_OK | X_OK) == 0)
        return nullptr;

    // The same folder for every process of this user, so that they see each other's locks.
    const std::string user = std::to_string(::geteuid());
    std::string candidates[2];
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        candidates[0] = std::string(runtime) + "/firebird";
    candidates[1] = temporaryRoot() + "/firebird-" + user;
    for (const std::string& folder : candidates) {
        if (!folder.empty() && ownPrivateFolder(folder)) {
            ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
            return std::getenv("FIREBIRD_LOCK");
        }
    }
    // Someone else holds that name: a fresh folder of this process's own.
    std::string pattern = temporaryRoot() + "/firebird-" + user + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return nullptr; // the engine reports the default folder's trouble itself
    ::setenv("FIREBIRD_LOCK", pattern.c_str(), 1);
    return std::getenv("FIREBIRD_LOCK");
}

} // namespace fbdriver::LockFolder
