/*
 * Opens a database connection from two settings files, one naming the connection and one its
 * driver library, then runs statements through that driver. open reads and checks the settings,
 * loads the driver and connects; execute and query encode their text and pass through run, which
 * handles a lost connection. The object can be open while m_connection is empty: that means the
 * link was lost and is to be made again from the kept m_connectParams. Driver errors caught here
 * leave as EDatabaseError, their text decoded by the connection's encoding.
 */
#include "dbx/SqlConnection.h"

#include "core/Big5Codec.h"
#include "dbx/DatabaseError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QSettings>
#include <QStringDecoder>

namespace dbx {
namespace {

// Turns both outcomes of a failed load into an exception: a reason means the file is there but
// unreadable, an empty one that it is missing.
IniFile loadSettingsFile(const QString& path)
{
    QString reason;
    std::optional<IniFile> ini = IniFile::load(path, &reason);
    if (!ini && !reason.isEmpty())
        throw EDatabaseError(
            QStringLiteral("Driver/Connection Registry File '%1' cannot be read: %2").arg(path, reason));
    if (!ini)
        throw EDatabaseError(QStringLiteral("Driver/Connection Registry File '%1' not found").arg(path));
    return *std::move(ini);
}

driver::Isolation isolationFrom(const ConnectionParams& params)
{
    const QString key = QStringLiteral("Interbase TransIsolation");
    const QString value = params.value(key).trimmed();
    // The spelling with one t is accepted beside the correct one, and an absent or empty setting
    // gives the same level.
    if (value.isEmpty() || value.compare(QLatin1String("ReadCommited"), Qt::CaseInsensitive) == 0 ||
        value.compare(QLatin1String("ReadCommitted"), Qt::CaseInsensitive) == 0)
        return driver::Isolation::ReadCommitted;
    if (value.compare(QLatin1String("RepeatableRead"), Qt::CaseInsensitive) == 0)
        return driver::Isolation::RepeatableRead;
    if (value.compare(QLatin1String("DirtyRead"), Qt::CaseInsensitive) == 0)
        return driver::Isolation::DirtyRead;
    params.refuse(key, QStringLiteral("ReadCommited, RepeatableRead or DirtyRead"));
}

// Picks how this side converts text. Unset and NONE both count as Big5, and any other character
// set is refused because there is no conversion for it here.
TextEncoding encodingFor(const ConnectionParams& params)
{
    const QString key = QStringLiteral("ServerCharSet");
    const QString charSet = params.value(key).trimmed();
    if (charSet.isEmpty() || charSet.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0 ||
        charSet.compare(QLatin1String("BIG_5"), Qt::CaseInsensitive) == 0)
        return TextEncoding::Big5;
    if (charSet.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
        return TextEncoding::Utf8;
    params.refuse(key, QStringLiteral("NONE, BIG_5 or UTF8"));
}

std::string local(const QString& text)
{
    // toStdString gives UTF-8, whatever the connection's character set is.
    return text.toStdString();
}

} // namespace

SqlConnection::SqlConnection(QString name) : m_name(std::move(name)) {}

SqlConnection::~SqlConnection()
{
    close();
}

// Callers append a file name directly, so the result must end with a separator; a folder set in
// m_programDir is used as it stands and has to bring its own.
QString SqlConnection::programDir() const
{
    if (!m_programDir.isEmpty())
        return m_programDir;
    return QCoreApplication::applicationDirPath() + QDir::separator();
}

QString SqlConnection::settingsFile(const QString& registryValue, const QString& fileName) const
{
    // The per-user settings may name the file; else it lies in the program folder.
    if (!m_place.userOrganization.isEmpty()) {
        const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, m_place.userOrganization,
                                 m_place.userApplication);
        const QString registered = settings.value(registryValue).toString();
        if (!registered.isEmpty())
            return registered;
    }
    return programDir() + fileName;
}

void SqlConnection::open()
{
    // Any earlier connection is dropped first, so an open that fails leaves the object closed,
    // though m_params may already hold the new section.
    close();
    if (m_place.section.isEmpty())
        throw EDatabaseError(
            QStringLiteral("%1: no section of the connection settings file given").arg(m_name));
    const QString connectionFile =
        settingsFile(QStringLiteral("Connection Registry File"), QStringLiteral("dbxconnections.ini"));
    const IniFile connections = loadSettingsFile(connectionFile);
    // Connecting replaces every setting with the section's lines.
    m_params = ConnectionParams(connections.entries(m_place.section), connectionFile);

    const QString driverName = m_params.value(QStringLiteral("DriverName")).trimmed();
    if (driverName.isEmpty())
        throw EDatabaseError(QStringLiteral("Missing DriverName property"));

    const QString driverFile =
        settingsFile(QStringLiteral("Driver Registry File"), QStringLiteral("dbxdrivers.ini"));
    // The driver's name is the section to read in the second file. A missing section gives no
    // entries, so LibraryName comes out empty and loadDriver refuses it.
    const ConnectionParams driverParams(loadSettingsFile(driverFile).entries(driverName), driverFile);

    const QString database = m_params.value(QStringLiteral("Database")).trimmed();
    if (database.isEmpty())
        throw EDatabaseError(QStringLiteral("Missing Database property"));

    driver::ConnectParams connect;
    connect.database = local(database);
    // The INI reader has already trimmed these values, so a name or password cannot begin or end
    // with a blank.
    connect.userName = local(m_params.value(QStringLiteral("User_Name")));
    connect.password = local(m_params.value(QStringLiteral("Password")));
    connect.roleName = local(m_params.value(QStringLiteral("RoleName")));
    connect.charSet = local(m_params.value(QStringLiteral("ServerCharSet")).trimmed());
    connect.sqlDialect = m_params.intValue(QStringLiteral("SQLDialect"), 3);
    connect.isolation = isolationFrom(m_params);
    connect.waitOnLocks = m_params.boolValue(QStringLiteral("WaitOnLocks"), true);
    connect.commitRetain = m_params.boolValue(QStringLiteral("CommitRetain"), false);
    connect.trimChar = m_params.boolValue(QStringLiteral("Trim Char"), false);
    connect.blobSize = m_params.intValue(QStringLiteral("BlobSize"), -1);
    connect.connectTimeout = m_params.intValue(QStringLiteral("ConnectTimeout"), 15);
    // intValue accepts any whole number, so the lower bound is checked here; 0 passes and leaves
    // the wait to the client library.
    if (connect.connectTimeout < 0)
        m_params.refuse(QStringLiteral("ConnectTimeout"), QStringLiteral("seconds, 0 or more"));
    // Set before the driver is loaded, since loadDriver and connectDriver decode their error
    // messages with it.
    m_encoding = encodingFor(m_params);

    m_driver = loadDriver(driverParams.value(QStringLiteral("LibraryName")).trimmed(),
                          driverParams.value(QStringLiteral("VendorLib")).trimmed(),
                          driverParams.value(QStringLiteral("GetDriverFunc")).trimmed());
    // Kept as a member because every later reconnection uses the same settings without reading the
    // files again.
    m_connectParams = std::move(connect);
    try {
        connectDriver();
    } catch (...) {
        // A failed connect also releases the driver and forgets the parameters, password included.
        close();
        throw;
    }
    // Set last: until then connection() refuses statements.
    m_open = true;
}

// Shared by open and the reconnection in connection(). When the driver throws, m_connection is
// left as it was.
void SqlConnection::connectDriver()
{
    try {
        m_connection = m_driver->connect(m_connectParams);
    } catch (const driver::DriverError& e) {
        rethrow(e, m_encoding);
    }
}

std::unique_ptr<driver::Driver> SqlConnection::loadDriver(const QString& libraryName,
                                                          const QString& vendorLib, const QString& entryPoint)
{
    // The program folder first, by full path; else the system's own search, which never looks in
    // the current folder. The library stays loaded for the life of the process.
    const QString inProgramDir = programDir() + libraryName;
    QLibrary library;
    library.setFileName(!libraryName.isEmpty() && QFileInfo(inProgramDir).isFile() ? inProgramDir
                                                                                   : libraryName);
    // The empty name is tested before load is tried, and both cases give the same message.
    if (libraryName.isEmpty() || !library.load())
        throw EDatabaseError(QStringLiteral("Unable to Load %1").arg(libraryName));
    const auto getDriver =
        reinterpret_cast<driver::GetDriverFunc>(library.resolve(entryPoint.toLatin1().constData()));
    if (entryPoint.isEmpty() || !getDriver)
        throw EDatabaseError(QStringLiteral("Unable to Find Procedure %1").arg(entryPoint));
    try {
        const std::string dir = local(programDir());
        return std::unique_ptr<driver::Driver>(
            getDriver(local(vendorLib).c_str(), dir.c_str(), driver::kApiVersion));
    } catch (const driver::DriverError& e) {
        rethrow(e, m_encoding);
    }
}

// The connection goes before the driver that made it. m_params and m_encoding stay, so settings
// can still be read and text still converted after closing.
void SqlConnection::close()
{
    m_open = false;
    m_connection.reset();
    m_driver.reset();
    m_connectParams = {};
}

QString SqlConnection::decode(std::string_view bytes) const
{
    if (m_encoding == TextEncoding::Utf8)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return kovrin::Big5Codec::decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// Gives nothing when Big5 cannot hold some character of the text; UTF-8 output always has a value.
std::optional<QByteArray> SqlConnection::encode(QStringView text) const
{
    if (m_encoding == TextEncoding::Utf8)
        return text.toUtf8();
    return kovrin::Big5Codec::encode(text);
}

driver::Connection& SqlConnection::connection()
{
    // Closed and lost are different states: a closed object refuses, while an open one without a
    // connection tries to connect again.
    if (!m_open)
        throw EDatabaseError(QStringLiteral("%1: Database is not connected").arg(m_name));
    if (!m_connection)
        connectDriver(); // the connection was lost: made again, once per statement
    return *m_connection;
}

// Runs a statement, and a second time at most. A statement lost before it was sent is repeated on
// a new connection; one lost while running is reported instead, as repeating an INSERT that had
// committed would add its row twice. Errors that keep the connection are reported at once.
void SqlConnection::run(const std::function<void(driver::Connection&)>& statement)
{
    // Must be read before connection() is called, because that call fills m_connection again and
    // would hide the loss.
    const bool wasLost = m_open && !m_connection;
    try {
        statement(connection());
        return;
    } catch (const driver::DriverError& e) {
        if (!e.connectionLost())
            rethrow(e, m_encoding);
        // Only the connection is dropped; m_open stays true, so the next statement reconnects by
        // itself.
        m_connection.reset();
        // Run again only what surely did nothing, and only on a connection not made just now.
        if (e.link() != driver::DriverError::Link::LostBefore || wasLost)
            rethrow(e, m_encoding);
        try {
            m_connection = m_driver->connect(m_connectParams);
        } catch (const driver::DriverError&) {
            rethrow(e, m_encoding); // the server is still away: its first message says most
        }
    }
    try {
        statement(*m_connection);
    } catch (const driver::DriverError& e) {
        // There is no third try, but a connection lost again is dropped here so that the next
        // statement starts with a new one.
        if (e.connectionLost())
            m_connection.reset();
        rethrow(e, m_encoding);
    }
}

// Runs before the connection is touched, so a statement with an unencodable character is refused
// without reaching the server, and the message shows the character.
QByteArray SqlConnection::encodeStatement(const QString& sql) const
{
    std::optional<QByteArray> text = encode(sql);
    if (!text)
        throw EDatabaseError(
            QStringLiteral("%1: the statement holds '%2', which the connection's character set "
                           "cannot hold")
                .arg(m_name, kovrin::Big5Codec::firstUnencodable(sql)));
    return *std::move(text);
}

void SqlConnection::execute(const QString& sql, const std::vector<driver::Param>& params)
{
    // The bytes live here until run returns, because the lambda hands out only a view of them and
    // may be called twice.
    const QByteArray text = encodeStatement(sql);
    run([&](driver::Connection& c) {
        c.execute(std::string_view(text.constData(), size_t(text.size())), params);
    });
}

void SqlConnection::query(const QString& sql, const std::vector<driver::Param>& params, driver::RowSink& sink)
{
    const QByteArray text = encodeStatement(sql);
    run([&](driver::Connection& c) {
        c.query(std::string_view(text.constData(), size_t(text.size())), params, sink);
    });
}

QString SqlConnection::decodeMessage(std::string_view raw, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    // Each line of Firebird's text comes from one part of its status: values of the database in
    // the connection's character set, or file names and system messages as the operating system
    // gives them (the locale's encoding). A line that is not valid in the locale's encoding is
    // the database's; plain ASCII reads the same either way.
    QStringList lines;
    const QList<QByteArray> parts = QByteArray(raw.data(), qsizetype(raw.size())).split('\n');
    for (const QByteArray& line : parts) {
        // A new decoder for each line keeps an invalid line from affecting the next. In a UTF-8
        // locale, for example, the bytes A4 A4 are invalid and so are read as Big5.
        QStringDecoder system(QStringDecoder::System, QStringDecoder::Flag::Stateless);
        const QString asSystem = system.decode(line);
        lines << (system.hasError() ? kovrin::Big5Codec::decode(line) : asSystem);
    }
    return lines.join(QLatin1Char('\n'));
}

// Turns a driver's error into the operator's wording by its source. For Load the message is just
// the library's name, so it completes the same sentence loadDriver uses.
void SqlConnection::rethrow(const driver::DriverError& error, TextEncoding encoding)
{
    const QString message = decodeMessage(error.what(), encoding);
    switch (error.source()) {
    case driver::DriverError::Source::Load:
        throw EDatabaseError(QStringLiteral("Unable to Load %1").arg(message));
    case driver::DriverError::Source::Driver:
        throw EDatabaseError(QStringLiteral("dbExpress Error: %1").arg(message));
    case driver::DriverError::Source::Server:
        break;
    }
    throw EDatabaseError(QStringLiteral("SQL Server Error: %1").arg(message));
}

} // namespace dbx
