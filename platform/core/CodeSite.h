#pragma once

#include <QString>

namespace kovrin {

/// Where a code address lies: the file name (without folder) of the loaded module that holds
/// it and the address relative to that module's load address.
struct CodeSite
{
    QString moduleName;
    quintptr offset = 0;

    static CodeSite of(const void* address);
};

} // namespace kovrin
