// Connects through the driver library to the database named on the command line, as the program
// does, and prints the first value of "SELECT FIRST 1 * FROM T" and the lock folder in use.
// Run by tst_fbdriver as another user.

#include "dbx/DriverApi.h"

#include <QLibrary>

#include <cstdio>
#include <cstdlib>

namespace {

class FirstValue : public dbx::driver::RowSink
{
public:
    void columns(const std::vector<dbx::driver::Column>&) override {}
    void row(const dbx::driver::RowView& row) override { value = row.toText(0); }
    void restart() override { value.clear(); }
    std::string value;
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lock_probe DATABASE\n");
        return 2;
    }
    QLibrary library(QStringLiteral(KOVRIN_PROGRAM_DIR "/libdbxint.so"));
    const auto getDriver =
        reinterpret_cast<dbx::driver::GetDriverFunc>(library.resolve("getSQLDriverINTERBASE"));
    if (!getDriver) {
        std::fprintf(stderr, "%s\n", qPrintable(library.errorString()));
        return 1;
    }
    try {
        std::unique_ptr<dbx::driver::Driver> driver(
            getDriver("libfbclient.so.2", KOVRIN_PROGRAM_DIR "/", dbx::driver::kApiVersion));
        dbx::driver::ConnectParams params;
        params.database = argv[1];
        params.userName = "SYSDBA";
        FirstValue sink;
        driver->connect(params)->query("SELECT FIRST 1 * FROM T", {}, sink);
        const char* lock = std::getenv("FIREBIRD_LOCK");
        std::printf("value=%s lock=%s\n", sink.value.c_str(), lock ? lock : "(default)");
    } catch (const dbx::driver::DriverError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
