/*
 * Drives CUPS through its command-line tools to give tests real print queues whose output lands in
 * a temporary folder as PDFs. CupsScheduler comes first: it checks the tools, the backend and the
 * rights, and starts cupsd if none answers. A PrintQueue then writes its cups-pdf settings, adds
 * itself with lpadmin and takes both away when destroyed. After printing, takePdfs() waits for the
 * queue to drain and hands out new files, while jobs() asks the scheduler over IPP what it
 * recorded. Failures are kept as text to be read after construction, not thrown.
 */
#include "PrintQueue.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace {

struct Run
{
    int exitCode = -1;
    QString output;
};

// Runs a tool to its end and returns its exit code with everything it printed, error messages
// included because the channels are merged. A tool that cannot start, crashes or takes more than
// 60 seconds gives -1.
Run run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {-1, QStringLiteral("%1 did not finish").arg(program)};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

bool schedulerRunning()
{
    // The answer is judged by its text, not by the exit code. If lpstat itself fails to finish,
    // the substitute message lacks these words and the scheduler counts as not running.
    return run(QStringLiteral("lpstat"), {QStringLiteral("-r")})
        .output.contains(QStringLiteral("is running"));
}

const QString kCupsPdfBackend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
const QString kCupsPdfPpd = QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd");

} // namespace

CupsScheduler::CupsScheduler()
{
    for (const char* tool : {"cupsd", "lpadmin", "lpstat", "ipptool"})
        if (QStandardPaths::findExecutable(
                QString::fromLatin1(tool),
                {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")})
                .isEmpty()) {
            m_unavailable = QStringLiteral("%1 is not installed (Debian: cups, cups-ipp-utils)")
                                .arg(QString::fromLatin1(tool));
            return;
        }
    if (!QFileInfo::exists(kCupsPdfBackend)) {
        m_unavailable =
            QStringLiteral("the cups-pdf backend is not installed (Debian: printer-driver-cups-pdf)");
        return;
    }
    if (geteuid() != 0) {
        m_unavailable = QStringLiteral("adding print queues and their cups-pdf settings needs root");
        return;
    }
    // m_started stays null here, which is how the destructor knows to leave a scheduler alone that
    // was already running.
    if (schedulerRunning())
        return;
    m_started = std::make_unique<QProcess>();
    // With -f cupsd stays in the foreground as a child of this process, so the destructor can end
    // it through m_started; as a daemon it would detach.
    m_started->start(QStringLiteral("cupsd"), {QStringLiteral("-f")});
    const QDeadlineTimer deadline(30000);
    while (!schedulerRunning() && !deadline.hasExpired())
        QThread::msleep(200);
    // Asked once more because the loop also ends when the 30 seconds are over.
    if (!schedulerRunning())
        m_unavailable = QStringLiteral("the CUPS scheduler did not start: %1")
                            .arg(QString::fromLocal8Bit(m_started->readAll()));
}

CupsScheduler::~CupsScheduler()
{
    if (m_started) {
        // A polite stop first, so that cupsd can finish its own cleanup; it is killed only after
        // 30 seconds without an exit.
        m_started->terminate();
        if (!m_started->waitForFinished(30000))
            m_started->kill();
    }
}

PrintQueue::PrintQueue(const QString& name, const QByteArray& ppd) : m_name(name)
{
    // cups-pdf reads the settings of a queue whose device is cups-pdf:/NAME from cups-pdf-NAME.conf.
    m_configFile = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(name);
    QFile config(m_configFile);
    if (!config.open(QIODevice::WriteOnly) ||
        // Label 2: every file named with its job's number, so that jobs of one title all stay.
        config.write(QStringLiteral("Out %1\nLabel 2\n").arg(m_folder.path()).toLocal8Bit()) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(m_configFile);
        return;
    }
    // Closing flushes the settings to disk before the queue exists, so that no job can meet a
    // half-written file.
    config.close();
    // The name ties queue and settings together: a queue named demo gets the device cups-pdf:/demo
    // and the file cups-pdf-demo.conf.
    QStringList arguments{QStringLiteral("-p"), name, QStringLiteral("-v"),
                          QStringLiteral("cups-pdf:/") + name};
    // With -m the PPD is a model the scheduler already knows; with -P it is a file of ours, which
    // has to be complete and closed before lpadmin reads it.
    if (ppd.isEmpty()) {
        arguments << QStringLiteral("-m") << kCupsPdfPpd;
    } else {
        const QString ppdFile = m_folder.filePath(QStringLiteral("printer.ppd"));
        QFile file(ppdFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(ppd) != ppd.size()) {
            m_error = QStringLiteral("cannot write %1").arg(ppdFile);
            return;
        }
        file.close();
        arguments << QStringLiteral("-P") << ppdFile;
    }
    // Poppler's cairo renderer keeps the text of the pages readable in the PDF that comes out.
    arguments << QStringLiteral("-o") << QStringLiteral("pdftops-renderer-default=pdftocairo")
              << QStringLiteral("-E");
    // The place of -E matters: after -p it enables the queue and lets it accept jobs, while before
    // -p lpadmin takes it as a request for encryption.
    const Run added = run(QStringLiteral("lpadmin"), arguments);
    if (added.exitCode != 0)
        m_error = QStringLiteral("lpadmin could not add %1: %2").arg(name, added.output);
}

PrintQueue::~PrintQueue()
{
    // This runs even if the constructor failed halfway; the result is ignored, as there may be no
    // queue to remove. The folder with the PDFs goes afterwards, with the members.
    run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), m_name});
    QFile::remove(m_configFile);
}

QStringList PrintQueue::takePdfs()
{
    const QDeadlineTimer deadline(120000);
    // Empty output means that no job is pending. An lpstat that does not finish yields a message
    // instead, so it counts as busy and the loop goes on to the deadline.
    while (!run(QStringLiteral("lpstat"), {QStringLiteral("-o"), m_name}).output.trimmed().isEmpty() &&
           !deadline.hasExpired())
        QThread::msleep(200);
    QStringList fresh;
    const QFileInfoList files =
        QDir(m_folder.path())
            .entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed);
    // Files are told apart by path alone, which relies on the Label 2 setting to give each job a
    // name of its own.
    for (const QFileInfo& file : files)
        if (!m_taken.contains(file.filePath()))
            fresh << file.filePath();
    m_taken += fresh;
    return fresh;
}

QList<PrintQueue::Job> PrintQueue::jobs() const
{
    // The scheduler shows job names to their owner only: the request names the test's user.
    const passwd* user = getpwuid(geteuid());
    const QString request = m_folder.filePath(QStringLiteral("completed-jobs.test"));
    QFile file(request);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // ipptool replaces $uri with the address from its command line. The DISPLAY lines set the
    // columns of the CSV output, so their order has to match the parsing below.
    file.write(QStringLiteral("{\n OPERATION Get-Jobs\n GROUP operation-attributes-tag\n"
                              " ATTR charset attributes-charset utf-8\n"
                              " ATTR naturalLanguage attributes-natural-language en\n"
                              " ATTR uri printer-uri $uri\n ATTR name requesting-user-name %1\n"
                              " ATTR keyword which-jobs all\n"
                              " ATTR keyword requested-attributes job-id,job-name,media\n"
                              " DISPLAY job-id\n DISPLAY job-name\n DISPLAY media\n}\n")
                   .arg(QString::fromLocal8Bit(user ? user->pw_name : "root"))
                   .toUtf8());
    file.close();
    const Run listed =
        run(QStringLiteral("ipptool"),
            {QStringLiteral("-c"), QStringLiteral("ipp://localhost/printers/") + m_name, request});
    QMap<int, Job> byId; // job-id,job-name,media per line
    const QStringList lines = listed.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // When ipptool fails with a single line of output, that line is dropped as if it were the
    // heading and the list comes back empty.
    for (const QString& line : lines.mid(1)) { // after the heading
        // Splitting at the first and last comma keeps commas inside a job name: 12,a,b,A4 gives id
        // 12, name "a,b" and media A4. Lines with fewer than two commas are skipped.
        const int first = line.indexOf(QLatin1Char(','));
        const int last = line.lastIndexOf(QLatin1Char(','));
        if (first > 0 && last > first)
            byId.insert(line.left(first).toInt(),
                        Job{line.mid(first + 1, last - first - 1), line.mid(last + 1).trimmed()});
    }
    // The map yields its values by rising job id, so reversing them puts the newest job first.
    QList<Job> jobs = byId.values();
    std::reverse(jobs.begin(), jobs.end());
    return jobs;
}

QByteArray a4OnlyPpd()
{
    // Sizes are in points, 72 to the inch: 210 x 297 mm rounds to 595 x 842. The A4 figures recur
    // in PageSize, PageRegion, ImageableArea and PaperDimension and must agree; the imageable area
    // is the whole sheet. The custom size code receives width, height, orientation and two
    // offsets, pops the last three and rolls width and height into the PageSize array.
    return QByteArrayLiteral(
        "*PPD-Adobe: \"4.3\"\n"
        "*FormatVersion: \"4.3\"\n"
        "*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n"
        "*LanguageEncoding: ISOLatin1\n"
        "*PCFileName: \"KOVRINA4.PPD\"\n"
        "*Manufacturer: \"Kovrin\"\n"
        "*Product: \"(Kovrin A4 test printer)\"\n"
        "*ModelName: \"Kovrin A4 test printer\"\n"
        "*ShortNickName: \"Kovrin A4 test printer\"\n"
        "*NickName: \"Kovrin A4 test printer\"\n"
        "*PSVersion: \"(2017.000) 0\"\n"
        "*LanguageLevel: \"2\"\n"
        "*ColorDevice: True\n"
        "*DefaultColorSpace: RGB\n"
        "*FileSystem: False\n"
        "*Throughput: \"1\"\n"
        "*LandscapeOrientation: Plus90\n"
        "*TTRasterizer: Type42\n"
        "*HWMargins: 0 0 0 0\n"
        "*VariablePaperSize: True\n"
        "*MaxMediaWidth: 100000\n"
        "*MaxMediaHeight: 100000\n"
        "*NonUIOrderDependency: 100 AnySetup *CustomPageSize\n"
        "*CustomPageSize True: \"pop pop pop <</PageSize [ 5 -2 roll ] /ImagingBBox null>>setpagedevice\"\n"
        "*End\n"
        "*ParamCustomPageSize Width: 1 points 36 100000\n"
        "*ParamCustomPageSize Height: 2 points 36 100000\n"
        "*ParamCustomPageSize Orientation: 3 int 0 3\n"
        "*ParamCustomPageSize WidthOffset: 4 points 0 0\n"
        "*ParamCustomPageSize HeightOffset: 5 points 0 0\n"
        "*OpenUI *PageSize/Page Size: PickOne\n"
        "*OrderDependency: 100 AnySetup *PageSize\n"
        "*DefaultPageSize: A4\n"
        "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
        "*CloseUI: *PageSize\n"
        "*OpenUI *PageRegion: PickOne\n"
        "*OrderDependency: 100 AnySetup *PageRegion\n"
        "*DefaultPageRegion: A4\n"
        "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
        "*CloseUI: *PageRegion\n"
        "*DefaultImageableArea: A4\n"
        "*ImageableArea A4/A4: \"0 0 595 842\"\n"
        "*DefaultPaperDimension: A4\n"
        "*PaperDimension A4/A4: \"595 842\"\n"
        "*DefaultFont: Courier\n"
        "*Font Courier: Standard \"(002.004S)\" Standard ROM\n");
}
