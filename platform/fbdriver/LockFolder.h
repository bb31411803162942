#pragma once

namespace fbdriver {

/// Where the embedded engine keeps its lock files.
namespace LockFolder {

/// Firebird's own default, used when FIREBIRD_LOCK is not set.
inline constexpr const char* kDefault = "/tmp/firebird";

/// Makes sure the embedded engine can keep its lock files: when FIREBIRD_LOCK is not set and
/// the default folder belongs to another account that keeps this one out, FIREBIRD_LOCK is set
/// to a folder of this user's own. Must run before the client library loads; returns the folder
/// chosen, or nullptr when the default stays.
const char* chooseForThisUser();

} // namespace LockFolder
} // namespace fbdriver
