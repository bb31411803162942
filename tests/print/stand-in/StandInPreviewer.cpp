// A stand-in for the report previewer library, for tests only. It notes in the file named by
// KOVRIN_STANDIN_LOG when it is loaded, called and unloaded, and at the call copies the
// exchange files of its own folder beside that log ("<log>.temp.cds", ...), so a test sees
// what the files held when the previewer read them. Variants: STANDIN_THROWS throws from
// ShowPreview, STANDIN_NO_ENTRY has no ShowPreview.

#include <cstdlib>
#include <dlfcn.h>
#include <exception>
#include <filesystem>
#include <fstream>

namespace {

int anchor; // an address inside this library, to find the library's own file

void note(const char* what)
{
    if (const char* log = std::getenv("KOVRIN_STANDIN_LOG")) {
        std::ofstream out(log, std::ios::app);
        out << what << '\n';
    }
}

[[maybe_unused]] void copyExchangeFiles()
{
    const char* log = std::getenv("KOVRIN_STANDIN_LOG");
    Dl_info info{};
    if (!log || !dladdr(&anchor, &info) || !info.dli_fname)
        return;
    const std::filesystem::path folder = std::filesystem::path(info.dli_fname).parent_path();
    for (const char* name : {"temp.cds", "temp2.cds", "rpttemp.ini"}) {
        std::error_code ignored;
        std::filesystem::copy_file(folder / name, std::string(log) + '.' + name,
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
}

// A failure of the previewer's own class: its code lives in this library.
struct PreviewFailure : std::exception
{
    const char* what() const noexcept override { return "Report template rtm/Kovrin1.rtm is damaged"; }
};

__attribute__((constructor)) void loaded()
{
    note("loaded");
}

__attribute__((destructor)) void unloaded()
{
    note("unloaded");
}

} // namespace

#ifndef STANDIN_NO_ENTRY
extern "C" __attribute__((visibility("default"))) void ShowPreview()
{
    copyExchangeFiles();
    note("ShowPreview");
#ifdef STANDIN_THROWS
    throw PreviewFailure();
#endif
}
#endif
