#pragma once

#include "FirebirdStatus.h"

#include <firebird/Interface.h>

#include <memory>

namespace fbdriver {

/// Releases a Firebird interface that has no ending call of its own (metadata, builders).
struct Releaser
{
    template <typename T> void operator()(T* object) const { object->release(); }
};
template <typename T> using FbRef = std::unique_ptr<T, Releaser>;

// The quiet way to end each kind of object that the driver holds.
inline void endQuietly(Firebird::IAttachment* attachment, QuietStatus* status)
{
    attachment->detach(status);
}
inline void endQuietly(Firebird::ITransaction* transaction, QuietStatus* status)
{
    transaction->rollback(status);
}
inline void endQuietly(Firebird::IStatement* statement, QuietStatus* status)
{
    statement->free(status);
}
inline void endQuietly(Firebird::IResultSet* cursor, QuietStatus* status)
{
    cursor->close(status);
}
inline void endQuietly(Firebird::IBlob* blob, QuietStatus* status)
{
    blob->cancel(status);
}

/// Ends an object that was not ended on the normal path (a failure, an exception from a row
/// sink): the attachment is detached, the transaction rolled back, the statement freed, the
/// cursor closed, a blob cancelled. Where that fails too, the interface is just released.
struct Ender
{
    Firebird::IMaster* master = nullptr;

    template <typename T> void operator()(T* object) const
    {
        QuietStatus status(master);
        endQuietly(object, &status);
        if (status.failed())
            object->release();
    }
};
/// An object whose ending call (on success) releases it: after that call, release() the owner.
template <typename T> using Owned = std::unique_ptr<T, Ender>;

} // namespace fbdriver
