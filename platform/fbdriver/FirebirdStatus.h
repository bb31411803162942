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

/// The driver error that reports a Firebird failure.
dbx::driver::DriverError serverError(Firebird::IUtil* util, const Firebird::FbException& error);

/// Whether the status's error vector holds the error code.
bool hasError(Firebird::IStatus* status, ISC_STATUS code);

} // namespace fbdriver
