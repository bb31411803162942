#pragma once

#include "DriverInterface.h"
#include "FirebirdRefs.h"

#include <firebird/Interface.h>

#include <string>
#include <vector>

namespace fbdriver {

struct FetchColumn;

/// One attachment to a Firebird database, each statement in a transaction of its own.
class FirebirdConnection : public dbx::driver::Connection
{
public:
    /// Attaches to params.database; throws DriverError (Source::Server) when that fails.
    FirebirdConnection(Firebird::IMaster* master, const dbx::driver::ConnectParams& params);
    ~FirebirdConnection() override;

    void execute(std::string_view sql, const std::vector<dbx::driver::Param>& params) override;
    void query(std::string_view sql, const std::vector<dbx::driver::Param>& params,
               dbx::driver::RowSink& sink) override;

private:
    class Transaction;
    struct Input;

    Owned<Firebird::IStatement> prepare(Status& status, Firebird::ITransaction* transaction,
                                        std::string_view sql);
    Firebird::IStatement* keptOrPrepared(Status& status, Firebird::ITransaction* transaction,
                                         std::string_view sql, Owned<Firebird::IStatement>& once);
    void forget(Firebird::IStatement* statement);
    Input bind(Status& status, Firebird::ITransaction* transaction, Firebird::IStatement* statement,
               const std::vector<dbx::driver::Param>& params);
    void sendBlob(Status& status, Firebird::ITransaction* transaction, const std::string& bytes,
                  ISC_QUAD* id);
    void readBlob(Status& status, Firebird::ITransaction* transaction, const unsigned char* id,
                  std::string& bytes);
    bool fetchAll(Status& status, Firebird::ITransaction* transaction, Firebird::IStatement* statement,
                  Input& input, unsigned memoWidth, dbx::driver::RowSink& sink);

    Firebird::IMaster* m_master;
    Firebird::IUtil* m_util;
    Owned<Firebird::IAttachment> m_attachment;
    std::vector<unsigned char> m_tpb;
    unsigned m_dialect;
    bool m_trimChar;
    bool m_commitRetain;
    /// With commitRetain, the one transaction that every statement shares.
    Owned<Firebird::ITransaction> m_retained;

    /// A row-changing statement prepared once and run again with other values (the write-back
    /// of every posted row), by its text; freed before the attachment ends.
    struct Kept
    {
        std::string sql;
        Owned<Firebird::IStatement> statement;
    };
    std::vector<Kept> m_kept; ///< the most recently run last
};

} // namespace fbdriver
