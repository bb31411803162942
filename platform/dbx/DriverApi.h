#pragma once

// The interface between the database layer and a driver library. The layer loads the library
// named in the driver settings, looks up its entry point (C linkage) and talks to the database
// only through the classes below. Both sides are built by this project with one compiler, so
// the interface is plain C++; errors cross it as dbx::driver::DriverError.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dbx::driver {

inline constexpr int kApiVersion = 2;

/// What a driver reports, and how the layer words it for the operator.
class DriverError : public std::runtime_error
{
public:
    enum class Source {
        Load,   ///< a library could not be loaded: the message is the library's name
        Driver, ///< the driver itself failed: shown as "dbExpress Error: <message>"
        Server, ///< the server refused: shown as "SQL Server Error: <message>"
    };

    /// What became of the connection.
    enum class Link {
        Kept,       ///< the connection is still usable
        LostBefore, ///< lost before the statement reached the server: nothing of it took effect
        Lost,       ///< lost while the statement ran or committed: it may have taken effect
    };

    DriverError(Source source, const std::string& message, Link link = Link::Kept)
        : std::runtime_error(message), m_source(source), m_link(link)
    {}
    Source source() const { return m_source; }
    Link link() const { return m_link; }
    bool connectionLost() const { return m_link != Link::Kept; }

private:
    Source m_source;
    Link m_link;
};

enum class ColumnKind {
    Text,      ///< VARCHAR: bytes in the connection's character set
    FixedText, ///< CHAR: blank-padded to its size unless the connection trims
    Memo,      ///< text BLOB, always read whole
    Blob,      ///< binary BLOB, read whole
    Float,     ///< FLOAT, DOUBLE PRECISION
    Integer,   ///< SMALLINT, INTEGER
    BigInt,    ///< BIGINT
    Fixed,     ///< NUMERIC/DECIMAL with a scale: a fixed-point decimal
    Date,
    Time,
    Timestamp,
    Boolean,
    Other,
};

struct Column
{
    std::string name; ///< the column's name (or alias) as the server returns it
    ColumnKind kind = ColumnKind::Other;
    int size = 0;  ///< bytes, for Text and FixedText
    int scale = 0; ///< decimal digits after the point, for Fixed
};

/// One fetched row; valid only during RowSink::row().
class RowView
{
public:
    virtual bool isNull(int column) const = 0;
    /// The value's bytes for Text, FixedText, Memo and Blob columns.
    virtual std::string_view bytes(int column) const = 0;
    /// Float, Integer, BigInt and Fixed columns as a double.
    virtual double toDouble(int column) const = 0;
    /// Integer and BigInt columns; Fixed columns give their unscaled value.
    virtual std::int64_t toInt64(int column) const = 0;
    /// Any column in its text form: texts as their bytes; numbers, dates and times in ASCII
    /// ("12.50", "2026-12-15", "13:05:00", "2026-12-15 13:05:00"), booleans as "True"/"False".
    virtual std::string toText(int column) const = 0;

protected:
    ~RowView() = default;
};

/// Receives the result of a query.
class RowSink
{
public:
    virtual void columns(const std::vector<Column>& columns) = 0;
    virtual void row(const RowView& row) = 0;
    /// The fetch starts over (for example with wider buffers for long memos): forget the rows
    /// received so far; columns() and the rows follow again.
    virtual void restart() = 0;

protected:
    ~RowSink() = default;
};

struct Param
{
    enum class Kind { String, Blob };
    Kind kind = Kind::String;
    bool isNull = false;
    std::string bytes; ///< in the connection's character set; empty is an empty value, not a null
};

enum class Isolation { ReadCommitted, RepeatableRead, DirtyRead };

struct ConnectParams
{
    std::string database; ///< a file path (embedded engine) or host:path (server)
    std::string userName;
    std::string password;
    std::string roleName; ///< a role the server does not know does not stop the connection
    std::string charSet;  ///< the connection's character set; empty means NONE
    int sqlDialect = 3;
    Isolation isolation = Isolation::ReadCommitted;
    bool waitOnLocks = true;
    bool commitRetain = false;
    bool trimChar = false;   ///< trim the trailing blanks of CHAR values
    int blobSize = -1;       ///< -1: no limit on blob size
    int connectTimeout = 15; ///< seconds a server is given to answer a connect; 0: the client's own
};

class Connection
{
public:
    virtual ~Connection() = default;

    /// Prepares and executes one statement with positional parameters ('?' in sql), in a
    /// transaction of its own that commits when it is done (rolled back when it fails).
    /// A failure tells whether the connection was lost, and whether before the statement was sent.
    virtual void execute(std::string_view sql, const std::vector<Param>& params) = 0;

    /// Prepares and runs a SELECT in a transaction of its own and hands every row to sink,
    /// memo contents included; the transaction ends when the last row has been read.
    virtual void query(std::string_view sql, const std::vector<Param>& params, RowSink& sink) = 0;
};

class Driver
{
public:
    virtual ~Driver() = default;
    virtual std::unique_ptr<Connection> connect(const ConnectParams& params) = 0;
};

/// The entry point's type. vendorLib names the database's client library, loaded by the driver
/// from programDir when it lies there, else through the system's library search. Throws
/// DriverError (Source::Load) when it cannot be loaded. The caller owns the driver.
using GetDriverFunc = Driver* (*)(const char* vendorLib, const char* programDir, int apiVersion);

} // namespace dbx::driver
