#include "FirebirdConnection.h"
#include "FirebirdRowView.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace fbdriver {

using dbx::driver::Column;
using dbx::driver::ColumnKind;
using dbx::driver::DriverError;
using dbx::driver::Param;
using Firebird::FbException;

namespace {

// The longest value a VARCHAR message field holds.
constexpr unsigned kMaxVarying = 32765;
constexpr unsigned kBlobSegment = 32 * 1024;
// Row-changing statements kept prepared per connection.
constexpr std::size_t kKeptStatements = 8;

struct Disposer
{
    void operator()(Firebird::IXpbBuilder* builder) const { builder->dispose(); }
};

ColumnKind kindOf(unsigned type, int subType, int scale)
{
    switch (type) {
    case SQL_VARYING:
        return ColumnKind::Text;
    case SQL_TEXT:
        return ColumnKind::FixedText;
    case SQL_BLOB:
        return subType == isc_blob_text ? ColumnKind::Memo : ColumnKind::Blob;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return ColumnKind::Float;
    case SQL_SHORT:
    case SQL_LONG:
        return scale < 0 ? ColumnKind::Fixed : ColumnKind::Integer;
    case SQL_INT64:
        return scale < 0 ? ColumnKind::Fixed : ColumnKind::BigInt;
    case SQL_TYPE_DATE:
        return ColumnKind::Date;
    case SQL_TYPE_TIME:
        return ColumnKind::Time;
    case SQL_TIMESTAMP:
        return ColumnKind::Timestamp;
    case SQL_BOOLEAN:
        return ColumnKind::Boolean;
    default:
        return ColumnKind::Other;
    }
}

// What a fetch reports when a memo sent as VARCHAR does not fit: "string right truncation",
// "Malformed string" where the cut falls inside a multi-byte character, or, for a memo of 64 KiB
// and more, "blob truncation when converting to a string".
bool isMemoOverflow(Firebird::IStatus* status)
{
    return hasError(status, isc_string_truncation) || hasError(status, isc_malformed_string) ||
           hasError(status, isc_blob_truncation);
}

} // namespace

/// The transaction of one statement, rolled back unless committed. Normally a fresh one that
/// commits at the end. With commitRetain the connection keeps one transaction for its whole life
/// and each statement ends with commit retaining: the work is committed at once, as without the
/// setting, but the transaction's context is kept instead of a new transaction being started.
class FirebirdConnection::Transaction
{
public:
    Transaction(FirebirdConnection& connection, Status& status)
        : m_connection(connection), m_own(nullptr, Ender{connection.m_master})
    {
        auto start = [&] {
            return connection.m_attachment->startTransaction(
                &status, static_cast<unsigned>(connection.m_tpb.size()), connection.m_tpb.data());
        };
        if (connection.m_commitRetain) {
            if (!connection.m_retained)
                connection.m_retained.reset(start());
            m_handle = connection.m_retained.get();
        } else {
            m_own.reset(start());
            m_handle = m_own.get();
        }
    }

    ~Transaction()
    {
        if (m_committed || !m_connection.m_commitRetain)
            return; // a transaction of its own is rolled back by its owner
        QuietStatus status(m_connection.m_master);
        m_handle->rollbackRetaining(&status);
        if (status.failed())
            m_connection.m_retained.reset(); // the next statement starts a new one
    }

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Firebird::ITransaction* get() const { return m_handle; }

    void commit(Status& status)
    {
        if (m_connection.m_commitRetain) {
            m_handle->commitRetaining(&status);
        } else {
            m_own->commit(&status);
            m_own.release();
        }
        m_committed = true;
    }

private:
    FirebirdConnection& m_connection;
    Owned<Firebird::ITransaction> m_own;
    Firebird::ITransaction* m_handle = nullptr;
    bool m_committed = false;
};

/// The parameters of a statement as Firebird receives them.
struct FirebirdConnection::Input
{
    FbRef<Firebird::IMessageMetadata> metadata;
    std::vector<unsigned char> buffer;

    unsigned char* data() { return buffer.empty() ? nullptr : buffer.data(); }
};

FirebirdConnection::FirebirdConnection(Firebird::IMaster* master, const dbx::driver::ConnectParams& params)
    : m_master(master), m_util(master->getUtilInterface()), m_attachment(nullptr, Ender{master}),
      m_dialect(static_cast<unsigned>(params.sqlDialect)), m_trimChar(params.trimChar),
      m_commitRetain(params.commitRetain), m_retained(nullptr, Ender{master})
{
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    try {
        Status status(master);
        std::unique_ptr<Firebird::IXpbBuilder, Disposer> dpb(
            m_util->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0));
        if (!params.userName.empty())
            dpb->insertString(&status, isc_dpb_user_name, params.userName.c_str());
        if (!params.password.empty())
            dpb->insertString(&status, isc_dpb_password, params.password.c_str());
        dpb->insertString(&status, isc_dpb_lc_ctype,
                          params.charSet.empty() ? "NONE" : params.charSet.c_str());
        dpb->insertInt(&status, isc_dpb_sql_dialect, params.sqlDialect);
        // Firebird 3 attaches with a role it does not know and just leaves CURRENT_ROLE as NONE.
        if (!params.roleName.empty())
            dpb->insertString(&status, isc_dpb_sql_role_name, params.roleName.c_str());
        if (params.connectTimeout > 0)
            dpb->insertInt(&status, isc_dpb_connect_timeout, params.connectTimeout);
        FbRef<Firebird::IProvider> provider(master->getDispatcher());
        // A local path opens the file with the embedded engine, host:path goes to a server:
        // the client library tells them apart.
        started = std::chrono::steady_clock::now();
        m_attachment.reset(provider->attachDatabase(&status, params.database.c_str(),
                                                    dpb->getBufferLength(&status), dpb->getBuffer(&status)));
    } catch (const FbException& error) {
        // A server that takes the connection and then says nothing is given up on after the
        // timeout, with a network error that would blame the server's refusal.
        const auto waited = std::chrono::steady_clock::now() - started;
        if (params.connectTimeout > 0 && waited >= std::chrono::seconds(params.connectTimeout) &&
            (isConnectionLost(error.getStatus()) || hasError(error.getStatus(), isc_connect_reject)))
            throw DriverError(DriverError::Source::Driver, "The database server did not answer within " +
                                                               std::to_string(params.connectTimeout) +
                                                               " s (" + params.database + ")");
        throw serverError(m_util, error);
    }

    m_tpb = {isc_tpb_version3, isc_tpb_write};
    switch (params.isolation) {
    case dbx::driver::Isolation::RepeatableRead:
        m_tpb.push_back(isc_tpb_concurrency);
        break;
    case dbx::driver::Isolation::ReadCommitted:
    case dbx::driver::Isolation::DirtyRead: // Firebird never shows uncommitted rows
        m_tpb.insert(m_tpb.end(), {isc_tpb_read_committed, isc_tpb_rec_version});
        break;
    }
    m_tpb.push_back(params.waitOnLocks ? isc_tpb_wait : isc_tpb_nowait);
}

FirebirdConnection::~FirebirdConnection()
{
    m_kept.clear(); // frees the statements while the attachment is still there
    if (m_retained) {
        // Every statement has been committed already; this only ends the transaction.
        QuietStatus status(m_master);
        m_retained->commit(&status);
        if (!status.failed())
            m_retained.release();
    }
    m_retained.reset();
    m_attachment.reset(); // detaches
}

Owned<Firebird::IStatement> FirebirdConnection::prepare(Status& status, Firebird::ITransaction* transaction,
                                                        std::string_view sql)
{
    return Owned<Firebird::IStatement>(
        m_attachment->prepare(&status, transaction, static_cast<unsigned>(sql.size()), sql.data(), m_dialect,
                              Firebird::IStatement::PREPARE_PREFETCH_METADATA),
        Ender{m_master});
}

// The statement for sql: a kept one, or a new one that is kept when it only changes rows, else
// owned by `once` for this run. Anything else (a definition of a table, a procedure) first lets
// the kept statements go, so that none of them holds an object that it changes.
Firebird::IStatement* FirebirdConnection::keptOrPrepared(Status& status, Firebird::ITransaction* transaction,
                                                         std::string_view sql,
                                                         Owned<Firebird::IStatement>& once)
{
    const auto kept = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept& k) { return k.sql == sql; });
    if (kept != m_kept.end()) {
        std::rotate(kept, kept + 1, m_kept.end());
        return m_kept.back().statement.get();
    }
    Owned<Firebird::IStatement> statement = prepare(status, transaction, sql);
    const unsigned type = statement->getType(&status);
    if (type != isc_info_sql_stmt_insert && type != isc_info_sql_stmt_update &&
        type != isc_info_sql_stmt_delete) {
        m_kept.clear();
        once = std::move(statement);
        return once.get();
    }
    if (m_kept.size() == kKeptStatements)
        m_kept.erase(m_kept.begin());
    m_kept.push_back(Kept{std::string(sql), std::move(statement)});
    return m_kept.back().statement.get();
}

// A kept statement that failed is prepared anew the next time.
void FirebirdConnection::forget(Firebird::IStatement* statement)
{
    std::erase_if(m_kept, [&](const Kept& k) { return k.statement.get() == statement; });
}

FirebirdConnection::Input FirebirdConnection::bind(Status& status, Firebird::ITransaction* transaction,
                                                   Firebird::IStatement* statement,
                                                   const std::vector<Param>& params)
{
    Input input;
    FbRef<Firebird::IMessageMetadata> described(statement->getInputMetadata(&status));
    const unsigned count = described->getCount(&status);
    if (count != params.size())
        throw DriverError(DriverError::Source::Driver, "Parameter count mismatch: the statement takes " +
                                                           std::to_string(count) + ", " +
                                                           std::to_string(params.size()) + " given");
    if (count == 0)
        return input;

    // Strings go as VARCHAR of their own length and blobs as text blobs, whatever the server
    // described; its character set stays, so the server transliterates only where the
    // connection's character set asks for it.
    FbRef<Firebird::IMetadataBuilder> builder(described->getBuilder(&status));
    for (unsigned i = 0; i < count; ++i) {
        const Param& param = params[i];
        if (param.kind == Param::Kind::Blob) {
            builder->setType(&status, i, SQL_BLOB + 1);
            builder->setSubType(&status, i, isc_blob_text);
            builder->setLength(&status, i, sizeof(ISC_QUAD));
        } else {
            if (param.bytes.size() > kMaxVarying)
                throw DriverError(DriverError::Source::Driver, "Parameter " + std::to_string(i + 1) +
                                                                   " is longer than " +
                                                                   std::to_string(kMaxVarying) + " bytes");
            builder->setType(&status, i, SQL_VARYING + 1);
            builder->setSubType(&status, i, 0);
            builder->setLength(&status, i, std::max<unsigned>(1, static_cast<unsigned>(param.bytes.size())));
        }
        builder->setScale(&status, i, 0);
    }
    input.metadata.reset(builder->getMetadata(&status));
    input.buffer.assign(input.metadata->getMessageLength(&status), 0);

    for (unsigned i = 0; i < count; ++i) {
        const Param& param = params[i];
        unsigned char* value = input.buffer.data() + input.metadata->getOffset(&status, i);
        const short null = param.isNull ? -1 : 0;
        std::memcpy(input.buffer.data() + input.metadata->getNullOffset(&status, i), &null, sizeof null);
        if (param.isNull)
            continue;
        if (param.kind == Param::Kind::Blob) {
            ISC_QUAD id;
            sendBlob(status, transaction, param.bytes, &id);
            std::memcpy(value, &id, sizeof id);
        } else {
            const auto length = static_cast<std::uint16_t>(param.bytes.size());
            std::memcpy(value, &length, sizeof length);
            std::memcpy(value + sizeof length, param.bytes.data(), length);
        }
    }
    return input;
}

void FirebirdConnection::sendBlob(Status& status, Firebird::ITransaction* transaction,
                                  const std::string& bytes, ISC_QUAD* id)
{
    Owned<Firebird::IBlob> blob(m_attachment->createBlob(&status, transaction, id, 0, nullptr),
                                Ender{m_master});
    for (std::size_t at = 0; at < bytes.size(); at += kBlobSegment) {
        const auto length = static_cast<unsigned>(std::min<std::size_t>(kBlobSegment, bytes.size() - at));
        blob->putSegment(&status, length, bytes.data() + at);
    }
    blob->close(&status);
    blob.release();
}

void FirebirdConnection::readBlob(Status& status, Firebird::ITransaction* transaction,
                                  const unsigned char* id, std::string& bytes)
{
    ISC_QUAD quad;
    std::memcpy(&quad, id, sizeof quad);
    bytes.clear();
    Owned<Firebird::IBlob> blob(m_attachment->openBlob(&status, transaction, &quad, 0, nullptr),
                                Ender{m_master});
    char segment[kBlobSegment];
    for (;;) {
        unsigned length = 0;
        const int result = blob->getSegment(&status, sizeof segment, segment, &length);
        if (result == Firebird::IStatus::RESULT_NO_DATA)
            break;
        bytes.append(segment, length);
    }
    blob->close(&status);
    blob.release();
}

// Runs the prepared SELECT once and hands its rows to sink. memoWidth > 0 asks the server to
// send text blobs inline as VARCHAR of that many bytes, which spares the round trips of a blob
// per memo; 0 reads them through their blobs. Returns false, with the rows so far void, when a
// memo did not fit: the fetch of that row failed, and a server then reports the end of the
// data on the next fetch, so this cursor cannot go on.
bool FirebirdConnection::fetchAll(Status& status, Firebird::ITransaction* transaction,
                                  Firebird::IStatement* statement, Input& input, unsigned memoWidth,
                                  dbx::driver::RowSink& sink)
{
    FbRef<Firebird::IMessageMetadata> described(statement->getOutputMetadata(&status));
    const unsigned count = described->getCount(&status);
    std::vector<Column> columns(count);
    std::vector<FetchColumn> fetched(count);
    FbRef<Firebird::IMetadataBuilder> builder(described->getBuilder(&status));
    bool memoInline = false;
    for (unsigned i = 0; i < count; ++i) {
        Column& column = columns[i];
        const char* alias = described->getAlias(&status, i);
        column.name = alias && *alias ? alias : described->getField(&status, i);
        const int scale = described->getScale(&status, i);
        column.kind = kindOf(described->getType(&status, i) & ~1u, described->getSubType(&status, i), scale);
        if (column.kind == ColumnKind::Text || column.kind == ColumnKind::FixedText)
            column.size = static_cast<int>(described->getLength(&status, i));
        if (column.kind == ColumnKind::Fixed)
            column.scale = -scale;
        if (column.kind == ColumnKind::Memo && memoWidth > 0) {
            builder->setType(&status, i, SQL_VARYING + 1);
            builder->setSubType(&status, i, 0);
            builder->setLength(&status, i, memoWidth);
            memoInline = true;
        }
    }
    FbRef<Firebird::IMessageMetadata> message(builder->getMetadata(&status));
    for (unsigned i = 0; i < count; ++i) {
        FetchColumn& column = fetched[i];
        column.kind = columns[i].kind;
        column.scale = columns[i].scale;
        column.type = message->getType(&status, i) & ~1u;
        column.offset = message->getOffset(&status, i);
        column.nullOffset = message->getNullOffset(&status, i);
        column.length = message->getLength(&status, i);
        column.viaBlob = column.type == SQL_BLOB;
    }

    std::vector<unsigned char> buffer(message->getMessageLength(&status));
    std::vector<std::string> blobTexts(count);
    Owned<Firebird::IResultSet> cursor(
        statement->openCursor(&status, transaction, input.metadata.get(), input.data(), message.get(), 0),
        Ender{m_master});
    sink.columns(columns);
    const FirebirdRowView row(m_util, fetched, buffer.data(), blobTexts, m_trimChar);
    for (;;) {
        int result = 0;
        try {
            result = cursor->fetchNext(&status, buffer.data());
        } catch (const FbException& error) {
            if (memoInline && isMemoOverflow(error.getStatus()))
                return false;
            throw;
        }
        if (result != Firebird::IStatus::RESULT_OK)
            break;
        for (unsigned i = 0; i < count; ++i) {
            if (fetched[i].viaBlob && !row.isNull(static_cast<int>(i)))
                readBlob(status, transaction, buffer.data() + fetched[i].offset, blobTexts[i]);
        }
        sink.row(row);
    }
    cursor->close(&status);
    cursor.release();
    return true;
}

void FirebirdConnection::execute(std::string_view sql, const std::vector<Param>& params)
{
    // Until the statement is executed, a lost connection has done nothing of it: its transaction
    // and blobs die uncommitted with the connection.
    bool sent = false;
    Firebird::IStatement* statement = nullptr;
    try {
        Status status(m_master);
        Transaction transaction(*this, status);
        Owned<Firebird::IStatement> once(nullptr, Ender{m_master});
        statement = keptOrPrepared(status, transaction.get(), sql, once);
        Input input = bind(status, transaction.get(), statement, params);
        // Statements with results of their own (EXECUTE PROCEDURE, RETURNING) need somewhere to put them.
        FbRef<Firebird::IMessageMetadata> output(statement->getOutputMetadata(&status));
        std::vector<unsigned char> outputBuffer(output->getMessageLength(&status));
        const bool hasOutput = output->getCount(&status) > 0;
        sent = true;
        statement->execute(&status, transaction.get(), input.metadata.get(), input.data(),
                           hasOutput ? output.get() : nullptr, hasOutput ? outputBuffer.data() : nullptr);
        transaction.commit(status);
    } catch (const FbException& error) {
        forget(statement);
        throw serverError(m_util, error, sent);
    } catch (...) {
        forget(statement);
        throw;
    }
}

void FirebirdConnection::query(std::string_view sql, const std::vector<Param>& params,
                               dbx::driver::RowSink& sink)
{
    bool sent = false;
    try {
        Status status(m_master);
        Transaction transaction(*this, status);
        Owned<Firebird::IStatement> statement = prepare(status, transaction.get(), sql);
        Input input = bind(status, transaction.get(), statement.get(), params);
        sent = true;
        // Memos come inline, at a width that fits nearly all of them and keeps messages small;
        // a longer one starts the query over wider, and at last through the blobs. The sink
        // forgets the rows of a run that failed, so every run stands on its own, whatever the
        // transaction's isolation.
        for (const unsigned memoWidth : {8191u, kMaxVarying, 0u}) {
            if (fetchAll(status, transaction.get(), statement.get(), input, memoWidth, sink))
                break;
            sink.restart();
        }
        transaction.commit(status);
    } catch (const FbException& error) {
        throw serverError(m_util, error, sent);
    }
}

} // namespace fbdriver
