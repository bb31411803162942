// The previewer engine's PDF output beside a bare QPdfWriter program: 10,000 labels, 3 x 8 on
// A4 (417 pages), three lines a label, in the same run. Prints both times and their ratio.
#include "BenchMain.h"

#include "core/Exception.h"
#include "exchange/ExchangeWriter.h"
#include "quorrel/engine/PdfExport.h"
#include "quorrel/engine/PdfUnicodeMap.h"
#include "quorrel/engine/Report.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

// At 24 labels a page this fills 416 pages (9,984 labels) and puts the last 16 on page 417.
constexpr int Labels = 10000;
// The grid is written twice, here for the bare program and as literals in templateJson. Both must
// change together, or the two sides no longer draw the same pages.
constexpr int Columns = 3, Rows = 8;
constexpr double LabelWidth = 70, LabelHeight = 36, Top = 4.5;
constexpr double FontPoints = 10;

QString name(int i)
{
    return QStringLiteral("客戶股份有限公司%1").arg(i);
}
QString address(int i)
{
    // House numbers run from 1 to 900 and then repeat, so label 900 has the same address as label
    // 0.
    return QStringLiteral("高雄市三民區九如一路%1號").arg(i % 900 + 1);
}
QString postcode(int i)
{
    // Zero padding keeps the code at six characters, the size declared for MAIL_NUM: i = 7 gives
    // 807007.
    return QStringLiteral("807%1").arg(i % 1000, 3, 10, QLatin1Char('0'));
}

// Returns false after printing the writer's message to stderr; the caller then turns that into an
// exception.
bool writeData(const QString& path)
{
    try {
        exchange::ExchangeWriter writer(path);
        writer.begin({{.name = QStringLiteral("CUST_NAME"), .size = 60},
                      {.name = QStringLiteral("BUSINESS_ADD"), .size = 120},
                      {.name = QStringLiteral("MAIL_NUM"), .size = 6}});
        for (int i = 0; i < Labels; ++i) {
            // The array owns the UTF-8 bytes that the string views below point into, so it must
            // outlive the setText calls. Its order is the column order given to begin.
            const QByteArray values[] = {name(i).toUtf8(), address(i).toUtf8(), postcode(i).toUtf8()};
            for (int c = 0; c < 3; ++c)
                writer.setText(c, std::string_view(values[c].constData(), std::size_t(values[c].size())));
            writer.writeRow();
        }
        writer.commit();
    } catch (const exchange::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return false;
    }
    return true;
}

// The field names after "customer." must match the columns writeData declares. The x of 6 and the
// y of 4, 12 and 20 are the offsets bareLabels adds by hand.
const char* const templateJson = R"json({
  "kind": "grid", "page": {"size": "A4"}, "font": {"family": "Noto Sans CJK TC", "size": 10},
  "grid": {"columns": 3, "rows": 8, "labelWidth": 70, "labelHeight": 36, "top": 4.5},
  "elements": [
    {"kind": "text", "x": 6, "y": 4, "width": 58, "height": 6, "text": "${customer.MAIL_NUM}"},
    {"kind": "text", "x": 6, "y": 12, "width": 58, "height": 6, "text": "${customer.BUSINESS_ADD}"},
    {"kind": "text", "x": 6, "y": 20, "width": 58, "height": 6, "text": "${customer.CUST_NAME} 台啟"}
  ]})json";

/// The same labels straight through QPdfWriter: no template, no data file, no text map mending.
void bareLabels(const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the painter's origin is the corner of the paper, so label positions can be
    // measured from the page edge.
    writer.setPageMargins(QMarginsF());
    writer.setResolution(1200);
    QPainter painter(&writer);
    // Must use the resolution set on the writer above, since the painter's units are its dots.
    const double dotsPerMm = 1200 / 25.4;
    QFont font(QStringLiteral("Noto Sans CJK TC"));
    font.setPointSizeF(FontPoints);
    painter.setFont(font);
    // Measured against the writer, so it is in the same 1200 dpi dots. drawText places the
    // baseline, and adding the ascent turns a line's top edge into its baseline.
    const double ascent = QFontMetricsF(font, &writer).ascent();
    for (int i = 0; i < Labels; ++i) {
        // Slots go left to right, then down. Label 28 is slot 4: column 1, row 1, so its text
        // starts at x = 70 + 6 = 76 mm and its top edge is at 4.5 + 36 = 40.5 mm.
        const int slot = i % (Columns * Rows);
        // The writer already starts on a first page, so a break before label 0 would leave a blank
        // one.
        if (i > 0 && slot == 0)
            writer.newPage();
        const double x = (slot % Columns * LabelWidth + 6) * dotsPerMm;
        const double y = (Top + slot / Columns * LabelHeight) * dotsPerMm + ascent;
        painter.drawText(QPointF(x, y + 4 * dotsPerMm), postcode(i));
        painter.drawText(QPointF(x, y + 12 * dotsPerMm), address(i));
        painter.drawText(QPointF(x, y + 20 * dotsPerMm), name(i) + QStringLiteral(" 台啟"));
    }
}

// Counts the processor time of all the process's threads, so work spread over several can exceed
// the wall-clock time.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

/// Wall-clock seconds of work; its processor seconds go to cpu when given. The machine may be
/// shared: processor time shows the work itself, wall-clock time what an operator waits.
double timed(const std::function<void()>& work, double* cpu = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuSeconds();
    work();
    if (cpu)
        *cpu = cpuSeconds() - cpuStart;
    return double(timer.nsecsElapsed()) / 1e9;
}

int runBenchmark(const QCommandLineParser&)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("temp.cds"));
    const QString templatePath = dir.filePath(QStringLiteral("labels.rtm"));
    QFile file(templatePath);
    if (!dir.isValid() || !writeData(data) || !file.open(QIODevice::WriteOnly) ||
        file.write(templateJson) < 0)
        throw kovrin::Exception(QStringLiteral("cannot write the scratch files in %1").arg(dir.path()));
    // Flushes the buffered template to disk before the engine opens it by path.
    file.close();

    const QString barePdf = dir.filePath(QStringLiteral("bare.pdf"));
    const QString enginePdf = dir.filePath(QStringLiteral("engine.pdf"));
    double bare = 1e9, engine = 1e9, bareCpu = 1e9, engineCpu = 1e9, cpu = 0;
    int pages = 0;
    // Alternate the two, twice, and keep each one's best: the machine's load weighs on both alike.
    for (int round = 0; round < 2; ++round) {
        if (qEnvironmentVariableIsEmpty("REPORT_BENCH_ENGINE_ONLY")) {
            // Each timed call overwrites cpu, so it has to be read before the next one. The best
            // wall-clock and best processor times are kept separately and may come from different
            // rounds.
            bare = std::min(bare, timed([&] { bareLabels(barePdf); }, &cpu));
            bareCpu = std::min(bareCpu, cpu);
        }
        engine = std::min(
            engine, timed(
                        [&] {
                            auto report = quorrel::Report::open({templatePath, data, QString(), QDate()});
                            pages = report->pageCount();
                            quorrel::exportPdf(*report, enginePdf);
                        },
                        &cpu));
        engineCpu = std::min(engineCpu, cpu);
    }
    // Where the engine's time goes: reading the template and rows, and mending the PDF's text map.
    const double opening = timed([&] { quorrel::Report::open({templatePath, data, QString(), QDate()}); });
    QFile written(enginePdf);
    const QByteArray pdf = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    // The file was read beforehand, so disk time stays out of this figure; the result is dropped
    // because only the duration matters.
    const double mending = timed([&] { quorrel::PdfUnicodeMap::correct(pdf); });
    std::printf("report_bench: %d labels, 3 x 8 on A4, %d pages to PDF\n", Labels, pages);
    std::printf("  bare QPdfWriter      %7.2f s (processor %.2f s)  %6.1f MB\n", bare, bareCpu,
                QFileInfo(barePdf).size() / 1e6);
    std::printf("  engine (template)    %7.2f s (processor %.2f s)  %6.1f MB\n", engine, engineCpu,
                QFileInfo(enginePdf).size() / 1e6);
    // Both figures come from single extra runs after the rounds, not from inside the best engine
    // run, so they are only approximate shares of it.
    std::printf("    of which opening   %7.3f s, mending the text map %.3f s\n", opening, mending);
    // The goal is judged on the wall-clock ratio alone: 3.0 s against 2.0 s gives 1.50 and is
    // still met.
    std::printf("  ratio engine / bare  %7.2f   (processor time %.2f; goal <= 1.50: %s)\n", engine / bare,
                engineCpu / bareCpu, engine / bare <= 1.5 ? "met" : "NOT met");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    return BenchMain::main(
        argc, argv,
        {.name = QStringLiteral("report_bench"),
         .description =
             QStringLiteral("Times 10,000 labels to PDF through the previewer's engine beside a bare "
                            "QPdfWriter program drawing the same three lines a label."),
         .options = {},
         .run = runBenchmark,
         .ownApplicationTasks = {},
         .makeApplication = [](int& count, char** arguments) -> std::unique_ptr<QCoreApplication> {
             // Must happen before the application is constructed, because Qt picks its platform
             // plugin then. A platform already set in the environment is kept.
             if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                 qputenv("QT_QPA_PLATFORM", "offscreen");
             // A QCoreApplication would not be enough: QFont and text painting need a
             // QGuiApplication.
             return std::make_unique<QGuiApplication>(count, arguments);
         }});
}
