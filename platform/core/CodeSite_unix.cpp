/*
 * Asks the dynamic linker which loaded module holds a code address and gives the address as a
 * distance from that module's base, which does not depend on where the module was loaded.
 */
#include "core/CodeSite.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <dlfcn.h>

namespace kovrin {

CodeSite CodeSite::of(const void* address)
{
    CodeSite site;
    Dl_info info{};
    if (address && dladdr(address, &info) != 0 && info.dli_fname) {
        site.moduleName = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
        site.offset = reinterpret_cast<quintptr>(address) - reinterpret_cast<quintptr>(info.dli_fbase);
    }
    // A null or unknown address is put down to the program's own file, with offset left at 0.
    if (site.moduleName.isEmpty())
        site.moduleName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return site;
}

} // namespace kovrin
