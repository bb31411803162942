#pragma once

#include "dbx/ConnectionParams.h"
#include "dbx/DriverApi.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace dbx {

/// How the connection's texts are encoded on the wire and in fetched rows.
enum class TextEncoding { Big5, Utf8 };

/// Where a program keeps its connection settings: the section of the connection settings file
/// that describes its connection, and the per-user settings store (organisation and application,
/// as QSettings names them) that may name the two settings files elsewhere than the program
/// folder. Without a store, the files in the program folder are read.
struct SettingsPlace
{
    QString section;
    QString userOrganization;
    QString userApplication;
};

/// The program's one link to its database.
///
/// Connecting reads the program's section of the connection settings file (see SettingsPlace)
/// and the driver section it names, loads the driver library and lets it connect. Every statement then runs
/// in a transaction of its own that commits when it is done.
///
/// A connection that was lost (the server restarted, the network failed) is made again with the
/// same settings by the next statement, once. A statement that failed because the connection
/// was lost before the statement reached the server is run again at once on the new connection;
/// one that may have taken effect is never run twice.
class SqlConnection
{
public:
    explicit SqlConnection(QString name = QStringLiteral("SQLConnection1"));
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    const QString& name() const { return m_name; }

    /// The folder (with its trailing separator) where the settings files and the driver
    /// library are looked for; the running program's folder unless set.
    void setProgramDir(const QString& dir) { m_programDir = dir; }
    QString programDir() const;

    /// Where the settings are; to be given before open().
    void setSettingsPlace(SettingsPlace place) { m_place = std::move(place); }
    const SettingsPlace& settingsPlace() const { return m_place; }

    /// Connects as the settings say; throws EDatabaseError with the operator's message.
    void open();
    void close();
    /// Open, even while a lost connection waits to be made again.
    bool isConnected() const { return m_open; }

    /// The settings the last open() used.
    const ConnectionParams& params() const { return m_params; }
    TextEncoding textEncoding() const { return m_encoding; }

    QString decode(std::string_view bytes) const;
    /// text in the connection's encoding, or nothing when a character cannot be held.
    std::optional<QByteArray> encode(QStringView text) const;

    /// Runs a statement with positional parameters; see driver::Connection::execute().
    void execute(const QString& sql, const std::vector<driver::Param>& params);
    /// Runs a SELECT and hands its rows to sink; see driver::Connection::query().
    void query(const QString& sql, const std::vector<driver::Param>& params, driver::RowSink& sink);

    /// Turns a driver's failure into the operator's message, and throws it.
    [[noreturn]] static void rethrow(const driver::DriverError& error, TextEncoding encoding);

private:
    static QString decodeMessage(std::string_view raw, TextEncoding encoding);
    driver::Connection& connection();
    void run(const std::function<void(driver::Connection&)>& statement);
    void connectDriver();
    QString settingsFile(const QString& registryValue, const QString& fileName) const;
    QByteArray encodeStatement(const QString& sql) const;
    std::unique_ptr<driver::Driver> loadDriver(const QString& libraryName, const QString& vendorLib,
                                               const QString& entryPoint);

    QString m_name;
    QString m_programDir;
    SettingsPlace m_place;
    ConnectionParams m_params;
    TextEncoding m_encoding = TextEncoding::Big5;
    driver::ConnectParams m_connectParams;
    bool m_open = false;
    std::unique_ptr<driver::Driver> m_driver;
    std::unique_ptr<driver::Connection> m_connection;
};

} // namespace dbx
