/*
 * Turns a command line into one of two jobs: checking a template's layout, or rendering its report
 * to a PDF or a folder of pictures. run() first reads and cross-checks the options, fills missing
 * paths from the INI file, and hands a check over to CheckCommand. Otherwise it opens the report,
 * settles the first label and the pages, and only then writes. Problems found before writing
 * return BadInput, those during it Failure; messages go to the errors stream.
 */
#include "RenderCommand.h"
#include "CheckCommand.h"
#include "PictureFolder.h"

#include "quorrel/engine/PdfExport.h"
#include "quorrel/engine/Quoted.h"
#include "quorrel/engine/Report.h"
#include "quorrel/engine/RptTempIni.h"

#include <QDir>
#include <QTextStream>

namespace quorrel {

namespace {

const char* const usage =
    "usage: quorrel-render [--ini FILE] [--template FILE --data FILE --store FILE]\n"
    "                      --pdf OUT.pdf | --png DIR [--dpi N] [--first-label N] [--pages RANGE]\n"
    "       quorrel-render --check TEMPLATE [--data FILE --store FILE] [--ini FILE] [--figures]";

} // namespace

// Reads each comma-separated part as a page or a pair of ends and appends its pages counted from
// 0, so "1-3,5" gives 0, 1, 2, 4. The order written is kept and repeats are not removed: "5,1-2"
// gives 4, 0, 1. A successful call returns at least one page, which run() relies on to tell a
// given range from none.
QList<int> RenderCommand::parsePages(const QString& range, int pageCount)
{
    QList<int> pages;
    for (const QString& part : range.split(QLatin1Char(','))) {
        const QStringList ends = part.trimmed().split(QLatin1Char('-'));
        bool ok1 = false, ok2 = false;
        // An empty text is no number, so "", "1,,2" and "-3" are all refused by the check below.
        const int first = ends.value(0).trimmed().toInt(&ok1);
        const int last = ends.size() == 2 ? ends[1].trimmed().toInt(&ok2) : first;
        if (!ok1 || (ends.size() == 2 && !ok2) || ends.size() > 2 || first < 1 || last < first)
            throw Error(QStringLiteral("--pages: %1 is not a page range such as 1-3,5").arg(quoted(range)));
        // Tested before the loop, so a huge end such as 1-2000000000 fails at once without filling
        // the list.
        if (last > pageCount)
            throw Error(QStringLiteral("--pages: the report has %1 pages, not %2").arg(pageCount).arg(last));
        for (int page = first; page <= last; ++page)
            pages << page - 1;
    }
    return pages;
}

int RenderCommand::run(const QStringList& arguments, QTextStream& output, QTextStream& errors)
{
    QString ini, pdf, png, pagesText;
    Report::Sources sources;
    int dpi = 150, firstLabel = 1;
    bool firstLabelGiven = false, check = false, figures = false;
    // Looked for among all arguments before parsing, so help is given even beside options that
    // would be refused.
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        output << usage << Qt::endl;
        return Success;
    }
    try {
        QStringList seen;
        for (int i = 0; i < arguments.size(); ++i) {
            // A reference to the list's element, not to position i, so messages still name the
            // option after value() has moved i on.
            const QString& option = arguments[i];
            // A second --pdf would silently win over the first: every option is given once.
            if (seen.contains(option))
                throw Error(QStringLiteral("%1 is given twice\n%2").arg(option, QLatin1String(usage)));
            seen << option;
            // Moves i onto the value, and the loop's own step then goes on to the next option.
            // Each branch below must therefore call it exactly once for an option that takes a
            // value, and not at all for a plain switch.
            auto value = [&]() -> QString {
                if (i + 1 >= arguments.size())
                    throw Error(QStringLiteral("%1 needs a value\n%2").arg(option, QLatin1String(usage)));
                return arguments[++i];
            };
            // Both bounds are allowed; text that is no whole number is refused with the same
            // message as one out of range.
            auto number = [&](int min, int max) {
                const QString text = value();
                bool ok = false;
                const int n = text.toInt(&ok);
                if (!ok || n < min || n > max)
                    throw Error(QStringLiteral("%1: %2 must be a number from %3 to %4")
                                    .arg(option, quoted(text))
                                    .arg(min)
                                    .arg(max));
                return n;
            };
            if (option == QLatin1String("--ini"))
                ini = value();
            else if (option == QLatin1String("--template"))
                sources.templatePath = value();
            else if (option == QLatin1String("--data"))
                sources.dataPath = value();
            else if (option == QLatin1String("--store"))
                sources.storePath = value();
            else if (option == QLatin1String("--check")) {
                // Shares its target with --template, which is why the test after the loop looks
                // for that option in seen and not at the path.
                sources.templatePath = value();
                check = true;
            } else if (option == QLatin1String("--figures"))
                figures = true;
            else if (option == QLatin1String("--pdf"))
                pdf = value();
            else if (option == QLatin1String("--png"))
                png = value();
            else if (option == QLatin1String("--dpi"))
                dpi = number(36, 1200);
            else if (option == QLatin1String("--first-label")) {
                firstLabel = number(1, 100000);
                firstLabelGiven = true;
            } else if (option == QLatin1String("--pages"))
                pagesText = value();
            else
                throw Error(
                    QStringLiteral("unknown option %1\n%2").arg(quoted(option), QLatin1String(usage)));
        }
        if (check && (!pdf.isEmpty() || !png.isEmpty() || seen.contains(QLatin1String("--template")) ||
                      !pagesText.isEmpty() || firstLabelGiven))
            throw Error(QStringLiteral("--check takes the template, the data files and --figures only\n%1")
                            .arg(QLatin1String(usage)));
        if (figures && !check)
            throw Error(QStringLiteral("--figures belongs to --check\n%1").arg(QLatin1String(usage)));
        // Equal emptiness means both or neither was given; exactly one output is needed to go on.
        if (!check && pdf.isEmpty() == png.isEmpty())
            throw Error(
                QStringLiteral("give one of --pdf OUT.pdf and --png DIR\n%1").arg(QLatin1String(usage)));
        if (!ini.isEmpty()) {
            // Without a customer file the store's parts are rendered alone.
            const Report::Sources fromIni = RptTempIni::read(ini, RptTempIni::CustomerFile::Optional);
            // Files named on the command line win over the INI file's.
            if (sources.templatePath.isEmpty())
                sources.templatePath = fromIni.templatePath;
            // Each path is filled by itself, so --data can replace the customer file while the
            // template and store still come from the INI file.
            if (sources.dataPath.isEmpty())
                sources.dataPath = fromIni.dataPath;
            if (sources.storePath.isEmpty())
                sources.storePath = fromIni.storePath;
        }
        // Can only be asked now, as the INI file may have supplied the template.
        if (sources.templatePath.isEmpty())
            throw Error(QStringLiteral("give a template with --template FILE or --ini FILE\n%1")
                            .arg(QLatin1String(usage)));
    } catch (const Error& e) {
        errors << "quorrel-render: " << e.message() << Qt::endl;
        return BadInput;
    }

    if (check)
        return CheckCommand::run(sources, figures, output, errors);

    std::unique_ptr<Report> report;
    QList<int> pages;
    try {
        report = Report::open(sources);
        // The upper bound of --first-label depends on the template, so parsing could only hold it
        // to a broad range. A count of 0 marks a template that is no sheet of labels, where giving
        // the option is an error.
        if (report->labelsPerSheet() > 0) {
            if (firstLabel > report->labelsPerSheet())
                throw Error(QStringLiteral("--first-label: a sheet has %1 labels, not %2")
                                .arg(report->labelsPerSheet())
                                .arg(firstLabel));
            // Set before pageCount() is asked for, so that a page range is tested against the
            // report as it will be printed.
            report->setFirstLabel(firstLabel);
        } else if (firstLabelGiven) {
            throw Error(QStringLiteral("--first-label: the template is no sheet of labels"));
        }
        if (!pagesText.isEmpty())
            pages = parsePages(pagesText, report->pageCount());
        // A PDF holds one run of pages.
        if (!pdf.isEmpty() && !pages.isEmpty() && pages.last() - pages.first() + 1 != pages.size())
            throw Error(QStringLiteral("--pages: a PDF takes one run of pages such as 2-5"));
        // Neither case stops the run: a path not given and a file not found only get different
        // messages.
        if (sources.dataPath.isEmpty())
            errors << "quorrel-render: no customer file given (--data FILE, or tempfile in --ini); "
                      "only the store's parts are printed"
                   << Qt::endl;
        else if (!report->hasCustomerData())
            errors << "quorrel-render: " << shownPath(sources.dataPath)
                   << ": the customer file does not exist; only the store's parts are printed" << Qt::endl;
    } catch (const Error& e) {
        errors << "quorrel-render: " << e.message() << Qt::endl;
        return BadInput;
    }
    // Empty here means that no range was given, so all pages are taken.
    if (pages.isEmpty()) {
        for (int page = 0; page < report->pageCount(); ++page)
            pages << page;
    }

    // The print goes on without what did not fit; the operator is told of each line lost.
    const LossSink warn = [&errors](const Loss& loss) {
        errors << "quorrel-render: warning: " << loss.message() << Qt::endl;
    };
    try {
        if (!pdf.isEmpty()) {
            PdfExportOptions options;
            options.paint.losses = warn;
            // The export is told only the two ends, hence the test for one run above: 2-5 gives
            // indexes 1 to 4, a span of 4 for 4 pages, while 1,3 spans 3 for 2 pages and is
            // refused.
            options.firstPage = pages.first();
            options.lastPage = pages.last();
            exportPdf(*report, pdf, options);
        } else {
            // Makes missing parent folders too and succeeds when the folder is already there;
            // PictureFolder needs it to exist.
            if (!QDir().mkpath(png))
                throw Error(QStringLiteral("%1: the folder cannot be made").arg(shownPath(png)));
            PictureFolder pictures(png, report->pageLayout().fullRectPoints().size(), dpi);
            paintPages(*report, pictures, pages, PaintOptions{false, {}, 1.0, warn});
        }
    } catch (const Error& e) {
        errors << "quorrel-render: " << e.message() << Qt::endl;
        return Failure;
    }
    // Rows are read as their pages are painted: what had to be mended is known now.
    for (const QString& warning : report->dataWarnings())
        errors << "quorrel-render: warning: " << warning << Qt::endl;
    // Lost lines and mended rows are only warned of and do not change the exit code.
    return Success;
}

} // namespace quorrel
