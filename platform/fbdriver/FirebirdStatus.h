#pragma once

#include "DriverInterface.h"

#include <firebird/Interface.h>

#include <string>

namespace fbdriver {

/// A status object for one call of the driver: Firebird errors throw Firebird::FbException.
class Status : public Firebird::ThrowStatusWrapper
{
public:
    explicit Status(Firebird::IMaster* master) : ThrowStatusWrapper(master->getStatus()) {}
    ~Status() { dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
};

/// A status object whose errors are looked at rather than thrown, for clean-up paths.
class QuietStatus : public Firebird::CheckStatusWrapper
{
public:
    explicit QuietStatus(Firebird::IMaster* master) : CheckStatusWrapper(master->getStatus()) {}
    ~QuietStatus() { dispose(); }
    QuietStatus(const QuietStatus&) = delete;
    QuietStatus& operator=(const QuietStatus&) = delete;

    bool failed() const { return getState() & Firebird::IStatus::STATE_ERRORS; }
};

/// Firebird's own text for an error status, without the trailing line break.
std::string statusText(Firebird::IUtil* util, Firebird::IStatus* status);

/// The driver error that reports a Firebird failure. A lost connection is reported as lost
/// before the statement was sent unless `sent` says the statement may have reached the server.
dbx::driver::DriverError serverError(Firebird::IUtil* util, const Firebird::FbException& error,
                                     bool sent = true);

/// Whether the status says that the connection to the database is gone: the network failed,
/// the server went away or the database or attachment was shut down.
bool isConnectionLost(Firebird::IStatus* status);

/// Whether the status's error vector holds the error code.
bool hasError(Firebird::IStatus* status, ISC_STATUS code);

} // namespace fbdriver
