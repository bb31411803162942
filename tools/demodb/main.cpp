// kovrin-demodb: makes a demo Firebird database for the program and, on request, the settings
// files that point the program at it.

#include "DemoDatabase.h"

#include "core/Exception.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// Six-digit customer numbers keep the text order of CUST_ID the same as the number order.
constexpr int kMaxCustomers = 999999;

// --user's places, in this account's data and configuration folders.
QString userDatabase()
{
    // writableLocation() only names the folder; it may not exist yet.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kovrin/demo.fdb");
}

QString userSettingsDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kovrin");
}

// Prints to stderr and returns the exit status, so that main can report and leave in one
// statement.
int fail(const QString& message)
{
    QTextStream(stderr) << "kovrin-demodb: " << message << Qt::endl;
    return 1;
}

} // namespace

// Collects the command line into one Options value, refusing bad input before DemoDatabase is
// constructed. The exit status is 0 after success or --help and 1 after any reported failure.
int main(int argc, char* argv[])
{
    // Must come before the parsing, because QCoreApplication::arguments() needs the application
    // object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kovrin-demodb"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Makes a Firebird database (character set BIG_5) with the tables CUSTOMER and STORE_CHOISE, "
        "filled with made-up Taiwanese customers and one store."));
    parser.addHelpOption();
    const QCommandLineOption databaseOption(QStringLiteral("database"),
                                            QStringLiteral("The database file to make (required)."),
                                            QStringLiteral("path"));
    const QCommandLineOption countOption(QStringLiteral("count"),
                                         QStringLiteral("Number of customers (default 300)."),
                                         QStringLiteral("n"), QStringLiteral("300"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"),
        QStringLiteral("Seed of the made-up data; the same seed gives the same "
                       "customers (default 1)."),
        QStringLiteral("s"), QStringLiteral("1"));
    const QCommandLineOption settingsOption(
        QStringLiteral("settings-dir"),
        QStringLiteral(
            "Also write dbxconnections.ini and dbxdrivers.ini naming the database into this folder."),
        QStringLiteral("dir"));
    const QCommandLineOption forceOption(QStringLiteral("force"),
                                         QStringLiteral("Replace an existing database and settings files."));
    const QCommandLineOption settingsOnlyOption(
        QStringLiteral("settings-only"),
        QStringLiteral("Make no database: only write the settings files naming the existing --database."));
    const QCommandLineOption serverOption(
        QStringLiteral("server"),
        QStringLiteral("The settings name the database on this Firebird server (host:path), as SYSDBA "
                       "with the password in the environment variable ISC_PASSWORD (never on the "
                       "command line); the connection settings file is then readable by its owner only."),
        QStringLiteral("host"));
    // The help text shows the real paths for the current account. The three-argument arg() fills
    // all places in one pass, so a percent sign inside a path is not taken for another
    // placeholder.
    const QCommandLineOption userOption(
        QStringLiteral("user"),
        QStringLiteral("For this account alone, as a normal user after installing the package: the "
                       "database (default %1) and the connection settings %2, named by \"Connection "
                       "Registry File\" in this account's %3, so that the program opens it.")
            .arg(userDatabase(), userSettingsDir() + QStringLiteral("/dbxconnections.ini"),
                 QStringLiteral("~/.config/Borland/DBExpress.conf")));
    parser.addOptions({databaseOption, countOption, seedOption, settingsOption, forceOption,
                       settingsOnlyOption, serverOption, userOption});

    // parse() only reports, whereas process() would print and exit by itself. That is why errors,
    // --help and stray arguments are each handled here. An unknown option wins over --help, since
    // the error is checked first.
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText() + QStringLiteral(" See --help."));
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return fail(QStringLiteral("unexpected argument \"%1\" (see --help)")
                        .arg(parser.positionalArguments().constFirst()));
    }

    demodb::DemoDatabase::Options options;
    options.databasePath = parser.value(databaseOption);
    options.forUser = parser.isSet(userOption);
    // With --user the settings folder is fixed, so a second one is refused rather than ignored.
    // The database path is only a default: --user --database PATH keeps PATH.
    if (options.forUser) {
        if (parser.isSet(settingsOption))
            return fail(QStringLiteral("--user writes its settings into %1; leave out --settings-dir")
                            .arg(userSettingsDir()));
        if (options.databasePath.isEmpty())
            options.databasePath = userDatabase();
    }
    // Comes after the --user default has been filled in, so only a run without --user must name a
    // database.
    if (options.databasePath.isEmpty())
        return fail(QStringLiteral("say which database file to make with --database PATH (see --help)"));

    bool ok = false;
    // toInt() clears ok for text that is no whole number or does not fit an int, and the range
    // test covers the rest: 0 and 999999 pass, -1 and 1000000 do not. Without --count the parser
    // supplies 300, which takes the same path.
    options.customerCount = parser.value(countOption).toInt(&ok);
    if (!ok || options.customerCount < 0 || options.customerCount > kMaxCustomers) {
        return fail(QStringLiteral("--count wants a whole number from 0 to %1, not \"%2\"")
                        .arg(kMaxCustomers)
                        .arg(parser.value(countOption)));
    }
    // ok is set afresh by this call, so the result of the --count conversion does not carry over.
    // The seed may use the full unsigned 64-bit range.
    options.seed = parser.value(seedOption).toULongLong(&ok);
    if (!ok)
        return fail(QStringLiteral("--seed wants a whole number from 0 up, not \"%1\"")
                        .arg(parser.value(seedOption)));
    // Set before the --settings-only and --server checks, which need a folder: --user satisfies
    // them without --settings-dir.
    options.settingsDir = options.forUser ? userSettingsDir() : parser.value(settingsOption);
    // An empty folder is fine when the option is absent. Given with an empty value, it would look
    // the same as leaving it out, hence the isSet() test.
    if (parser.isSet(settingsOption) && options.settingsDir.isEmpty())
        return fail(QStringLiteral("--settings-dir wants a folder"));
    options.force = parser.isSet(forceOption);
    options.settingsOnly = parser.isSet(settingsOnlyOption);
    if (options.settingsOnly && options.settingsDir.isEmpty())
        return fail(QStringLiteral("--settings-only wants --settings-dir DIR"));
    // Trimming makes a host of blanks count as empty, so the next check refuses it.
    options.server = parser.value(serverOption).trimmed();
    // The host is used for the connection named in the settings, so it needs a folder to write
    // them to. isSet() tells an empty host from no --server at all.
    if (parser.isSet(serverOption) && (options.server.isEmpty() || options.settingsDir.isEmpty()))
        return fail(QStringLiteral("--server wants a host name and --settings-dir DIR"));
    // Read from the environment because other processes may be able to see command-line arguments.
    // Without --server the variable is not read and the password keeps its initial value.
    if (!options.server.isEmpty())
        options.password = qEnvironmentVariable("ISC_PASSWORD");

    // A kovrin::Exception from the constructor or from make() ends as a message on stderr and
    // status 1, like the option errors above. Other exception types are not caught here.
    try {
        demodb::DemoDatabase(options).make();
    } catch (const kovrin::Exception& e) {
        return fail(e.message());
    }
    return 0;
}
