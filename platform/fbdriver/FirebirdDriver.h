#pragma once

#include "DriverInterface.h"

namespace Firebird {
class IMaster;
}

namespace fbdriver {

/// The driver for Firebird: makes connections through the client library's master interface.
class FirebirdDriver : public dbx::driver::Driver
{
public:
    explicit FirebirdDriver(Firebird::IMaster* master) : m_master(master) {}

    /// Loads the client library (from programDir when it lies there, else through the system's
    /// library search) and finds its master interface. Throws DriverError (Source::Load).
    static Firebird::IMaster* loadClient(const char* vendorLib, const char* programDir);

    std::unique_ptr<dbx::driver::Connection> connect(const dbx::driver::ConnectParams& params) override;

private:
    Firebird::IMaster* m_master;
};

} // namespace fbdriver

extern "C" FBDRIVER_EXPORT dbx::driver::Driver* getSQLDriverINTERBASE(const char* vendorLib,
                                                                      const char* programDir, int apiVersion);
