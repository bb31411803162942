// The library's one entry point: the program calls ShowPreview() on its user-interface thread
// after writing rpttemp.ini and the two data files into the exchange folder of this library's
// folder (exchange/ExchangeFolder).
#include "quorrel/preview/PreviewLauncher.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <dlfcn.h>

namespace {

// The folder this library was loaded from, with a trailing separator; empty when unknown.
QString libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&libraryFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QLatin1Char('/');
}

} // namespace

extern "C" __attribute__((visibility("default"))) void ShowPreview() noexcept
{
    try {
        quorrel::PreviewLauncher::run(libraryFolder());
    } catch (...) {
        // The launcher shows every failure itself; this only keeps the C boundary clean.
        std::fputs("quorrel: the preview ended with an unexpected failure\n", stderr);
    }
}
