#include "FirebirdDriver.h"
#include "FirebirdConnection.h"
#include "LockFolder.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace fbdriver {

using dbx::driver::DriverError;

Firebird::IMaster* FirebirdDriver::loadClient(const char* vendorLib, const char* programDir)
{
    const QString name = QString::fromLocal8Bit(vendorLib ? vendorLib : "");
    const QString local = QDir(QString::fromLocal8Bit(programDir ? programDir : "")).filePath(name);
    QString path;
    if (programDir && *programDir && !name.isEmpty() && QFileInfo(local).isFile())
        path = local;
    else if (!name.contains(QLatin1Char('/')) || QDir::isAbsolutePath(name))
        path = name; // a bare name goes to the system's search, which never looks in the current folder
    QLibrary library(path);
    // The client library keeps threads and process-wide state: it stays loaded for good.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (path.isEmpty() || !library.load())
        throw DriverError(DriverError::Source::Load, vendorLib ? vendorLib : "");
    using MasterFunc = Firebird::IMaster* (*)();
    const auto getMaster = reinterpret_cast<MasterFunc>(library.resolve("fb_get_master_interface"));
    Firebird::IMaster* master = getMaster ? getMaster() : nullptr;
    if (!master)
        throw DriverError(DriverError::Source::Load, vendorLib);
    return master;
}

std::unique_ptr<dbx::driver::Connection> FirebirdDriver::connect(const dbx::driver::ConnectParams& params)
{
    return std::make_unique<FirebirdConnection>(m_master, params);
}

} // namespace fbdriver

dbx::driver::Driver* getSQLDriverINTERBASE(const char* vendorLib, const char* programDir, int apiVersion)
{
    using dbx::driver::DriverError;
    if (apiVersion != dbx::driver::kApiVersion)
        throw DriverError(DriverError::Source::Driver, "Driver interface version " +
                                                           std::to_string(apiVersion) +
                                                           " is not supported (expected " +
                                                           std::to_string(dbx::driver::kApiVersion) + ")");
    // The embedded engine reads where its lock files go when the client library loads.
    fbdriver::LockFolder::chooseForThisUser();
    return new fbdriver::FirebirdDriver(fbdriver::FirebirdDriver::loadClient(vendorLib, programDir));
}
