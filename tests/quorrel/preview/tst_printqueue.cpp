// Printing through real CUPS queues (cups-pdf), with the preview window's own print path: each
// shipped layout on its own paper, a printer without that paper, the print dialog's page
// settings, the job's name and the printer's calibration.
#include "LayoutFixtures.h"
#include "ModalAnswerer.h"
#include "PdfLayout.h"
#include "PrintQueue.h"
#include "quorrel/engine/Report.h"
#include "quorrel/preview/PreviewWindow.h"
#include "quorrel/preview/PrinterCalibration.h"
#include "quorrel/preview/ReportPrinter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using quorrel::PreviewWindow;
using quorrel::PrinterCalibration;
using quorrel::Report;

namespace {

const QString ProgramDir = QStringLiteral(KOVRIN_PROGRAM_DIR);
constexpr int DemoCount = 2; // with the four awkward cases: six customers
// One PDF point in millimetres, about 0.353. It turns the millimetre sizes of PdfLayout back into
// points and is also the tolerance of sameSheet().
constexpr qreal PointMm = 25.4 / 72;

// Picks one of the two queues made in initTestCase(): m_office or m_a4Only.
enum class Queue { Office, A4Only };

/// In the print dialog: picks the queue, as an operator does, and does what more is asked
/// before pressing Enter (Print).
ModalAnswerer::Answer printOn(const QString& queue, std::function<void(QPrintDialog*)> more = {})
{
    return [queue, more](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        if (!dialog) {
            QFAIL("the print dialog was expected");
        }
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        QVERIFY(printers);
        // A queue missing from the list gives index -1, which empties the selection; the
        // comparison that follows then fails with the wanted name beside an empty text.
        printers->setCurrentIndex(printers->findText(queue));
        QCOMPARE(printers->currentText(), queue);
        // Runs with the queue already chosen and before Return is pressed, so page settings opened
        // from here belong to that queue and are still in time for this job.
        if (more)
            more(dialog);
        QTest::keyClick(dialog, Qt::Key_Return);
    };
}

/// The sheet as it came out is the layout's, either as laid out or turned by the queue the
/// way the printer feeds it (a landscape layout on paper the printer takes upright).
bool sameSheet(const QSizeF& out, const QSizeF& laidOut)
{
    // Width and height are compared one by one, and each may be off by one point (about 0.35 mm)
    // to allow for rounding.
    auto near = [](const QSizeF& a, const QSizeF& b) {
        return std::abs(a.width() - b.width()) <= PointMm && std::abs(a.height() - b.height()) <= PointMm;
    };
    // A landscape sheet of 210 x 100 mm may come out as 100 x 210. The reverse is refused: an
    // upright layout that comes out lying on its side fails.
    return near(out, laidOut) || (laidOut.width() > laidOut.height() && near(out, laidOut.transposed()));
}

/// A line's text as read from the queue's PDF: its fonts map some characters to their
/// compatibility forms (the radical ⼤ for 大), which the compatibility normal form undoes.
QString readable(const PdfLayout::Line& line)
{
    return line.text().normalized(QString::NormalizationForm_KC);
}

QString allText(const PdfLayout& pdf)
{
    QString text;
    // Lines are joined without a separator, as the result is searched for names and not shown as
    // laid out.
    for (const PdfLayout::Line& line : pdf.lines())
        text += readable(line);
    return text;
}

/// The characters of a page written in columns (a vertical envelope), right to left, each
/// top to bottom.
QString columnText(const PdfLayout& pdf, int page)
{
    QList<PdfLayout::Word> words = pdf.wordsOf(page);
    std::sort(words.begin(), words.end(), [](const PdfLayout::Word& a, const PdfLayout::Word& b) {
        // Two words belong to one column when their centres are no further apart than half the
        // narrower word's width. With widths of 6 and 5 mm the limit is 2.5 mm: centres at 40 and
        // 42 mm share a column and are ordered by their tops, while centres at 40 and 45 mm do
        // not, and the one at 45 comes first.
        const qreal half = std::min(a.mm.width(), b.mm.width()) / 2;
        if (std::abs(a.mm.center().x() - b.mm.center().x()) > half)
            return a.mm.center().x() > b.mm.center().x();
        return a.mm.top() < b.mm.top();
    });
    QString text;
    for (const PdfLayout::Word& word : std::as_const(words))
        text += word.text;
    // Normalized like readable(), so that both texts can be searched for the same names.
    return text.normalized(QString::NormalizationForm_KC);
}

} // namespace

// The tests share both queues for the whole run. Each print is followed by takePdfs(), which is
// expected to give exactly one file, so a new test that prints must collect its PDF as well.
class tst_PrintQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Has to come before the first use of QSettings: on Linux the user's settings lie under
        // the QStandardPaths configuration folder, which test mode moves elsewhere. Without it
        // clearCalibrations() would remove the real user's calibrations.
        QStandardPaths::setTestModeEnabled(true);
        clearCalibrations();
        m_scheduler = std::make_unique<CupsScheduler>();
        // A skip in initTestCase() skips every test of the class, so a machine without CUPS
        // reports a skip and not a row of failures.
        if (!m_scheduler->unavailable().isEmpty())
            QSKIP(qPrintable(QStringLiteral("no CUPS queue can be had here: ") + m_scheduler->unavailable()));
        // The process number keeps the queue names of two runs on one machine apart.
        const QString suffix = QString::number(getpid());
        m_office = std::make_unique<PrintQueue>(QStringLiteral("kovrin-office-") + suffix);
        QVERIFY2(m_office->error().isEmpty(), qPrintable(m_office->error()));
        m_a4Only = std::make_unique<PrintQueue>(QStringLiteral("kovrin-a4-") + suffix, a4OnlyPpd());
        QVERIFY2(m_a4Only->error().isEmpty(), qPrintable(m_a4Only->error()));

        QVERIFY(m_folder.isValid());
        const ExchangeFile customers = LayoutFixtures::customers(DemoCount);
        // write() gives an empty text on success; comparing with it puts the error's own words
        // into the test log.
        QCOMPARE(customers.write(m_folder.filePath(QStringLiteral("temp.cds"))), QString());
        QCOMPARE(LayoutFixtures::store().write(m_folder.filePath(QStringLiteral("temp2.cds"))), QString());
        // The names serve twice later: each must be found in the printed text, and their number is
        // part of the job's name.
        for (int row = 0; row < customers.rows.size(); ++row)
            m_names << LayoutFixtures::demoCase(customers, row).customerName;
    }

    void cleanupTestCase()
    {
        // The queues go before the scheduler they were made on. This also runs after a skipped
        // initTestCase(), when some of the pointers are still null, which reset() accepts.
        m_office.reset();
        m_a4Only.reset();
        m_scheduler.reset();
        clearCalibrations();
    }

    void layoutComesOutOnItsPaper_data()
    {
        // The number becomes part of the template's file name in open(): 3 loads Kovrin3.rtm.
        QTest::addColumn<int>("layout");
        QTest::addColumn<Queue>("queue");
        QTest::addColumn<QString>("media"); // what the queue was asked for
        QTest::addColumn<bool>("notice");   // the operator was told of a custom size

        QTest::newRow("大宗郵件, A4") << 0 << Queue::Office << QStringLiteral("A4") << false;
        QTest::newRow("郵遞標籤, A4") << 1 << Queue::Office << QStringLiteral("A4") << false;
        QTest::newRow("信封(一), #10 landscape") << 2 << Queue::Office << QStringLiteral("Env10") << false;
        QTest::newRow("信封(二), 110 x 220 is DL") << 3 << Queue::Office << QStringLiteral("EnvDL") << false;
        // A custom size is named with its upright measures: the sheet lies 210 wide and 100 high,
        // yet the media is 100x210mm. The operator's notice is expected with it.
        QTest::newRow("回郵信封, 100 x 210 landscape: custom")
            << 4 << Queue::Office << QStringLiteral("Custom.100x210mm") << true;
        QTest::newRow("外加格式, 100 x 70: custom")
            << 5 << Queue::Office << QStringLiteral("Custom.100x70mm") << true;
        // Qt names an exactly standard size by its standard name; the scheduler gives a printer
        // without it the custom size of those measures.
        QTest::newRow("信封(二) on an A4-only printer: custom")
            << 3 << Queue::A4Only << QStringLiteral("EnvDL") << true;
        QTest::newRow("郵遞標籤 on an A4-only printer")
            << 1 << Queue::A4Only << QStringLiteral("A4") << false;
    }

    void layoutComesOutOnItsPaper()
    {
        QFETCH(int, layout);
        QFETCH(Queue, queue);
        QFETCH(QString, media);
        QFETCH(bool, notice);
        PrintQueue& printer = queue == Queue::Office ? *m_office : *m_a4Only;

        std::unique_ptr<Report> report = open(layout);
        // Sheet size, page count and title are read now because the report is moved into the
        // window below and cannot be asked afterwards.
        const QSizeF sheet = report->pageLayout().fullRect(QPageLayout::Millimeter).size();
        const int pages = report->pageCount();
        // The title, a blank, the number of customers and 筆: with six customers the name ends in
        // "6 筆".
        const QString jobName = QStringLiteral("%1 %2 筆").arg(report->title()).arg(m_names.size());
        PreviewWindow window(std::move(report));
        {
            // The answerer must exist before print() is called, since print() does not come back
            // until its dialogs are closed.
            ModalAnswerer answerer({printOn(printer.name())});
            window.print();
            QStringList notices;
            for (const ModalAnswerer::Seen& seen : answerer.seen())
                if (seen.text.contains(QStringLiteral("自訂尺寸")))
                    notices << seen.text;
            // Counting, rather than looking for one, also catches a notice that comes up twice for
            // a single job.
            QCOMPARE(notices.size(), notice ? 1 : 0);
            if (notice)
                QVERIFY2(notices.first().contains(printer.name()), qPrintable(notices.first()));
        }

        const QStringList pdfs = printer.takePdfs();
        QCOMPARE(pdfs.size(), 1);
        const PdfLayout pdf(pdfs.first());
        QVERIFY2(pdf.error().isEmpty(), qPrintable(pdf.error()));
        QCOMPARE(pdf.pageCount(), pages);
        // Every page is measured, not just the first, so a job whose paper changes midway fails
        // with the page's number.
        for (int page = 0; page < pdf.pageCount(); ++page) {
            const QSizeF out = pdf.pageSize(page);
            QVERIFY2(sameSheet(out, sheet),
                     qPrintable(QStringLiteral("page %1 is %2 x %3 mm, the layout's %4 x %5 mm")
                                    .arg(page + 1)
                                    .arg(out.width())
                                    .arg(out.height())
                                    .arg(sheet.width())
                                    .arg(sheet.height())));
        }
        qInfo("%s: %d pages of %.1f x %.1f pt (layout %.1f x %.1f pt)", QTest::currentDataTag(),
              pdf.pageCount(), pdf.pageSize(0).width() / PointMm, pdf.pageSize(0).height() / PointMm,
              sheet.width() / PointMm, sheet.height() / PointMm);
        // Both readings are put together so that one search serves all layouts: line by line for
        // horizontal text, column by column for vertical envelopes, where the characters of a name
        // stand on different lines.
        QString text = allText(pdf);
        for (int page = 0; page < pdf.pageCount(); ++page)
            text += columnText(pdf, page);
        for (const QString& name : std::as_const(m_names))
            QVERIFY2(text.contains(name), qPrintable(name + QStringLiteral(" is not printed: ") + text));

        const QList<PrintQueue::Job> jobs = printer.jobs();
        QVERIFY(!jobs.isEmpty());
        // The newest job is expected at the front of the list, since the queues already hold the
        // jobs of earlier rows.
        QCOMPARE(jobs.first().name, jobName);
        QCOMPARE(jobs.first().media, media);
    }

    void printDialogKeepsTheLayoutsPaperUnlessChanged_data()
    {
        QTest::addColumn<QString>("choose"); // in the page settings; empty: cancelled there
        QTest::addColumn<QString>("media");  // the paper the queue gets
        QTest::addColumn<QSizeF>("sheetPt"); // as it comes out: the paper as the printer takes it

        // A #10 envelope is 4.125 x 9.5 inches, and times 72 that is 297 x 684 points. The sheet
        // is expected upright although the layout is landscape.
        QTest::newRow("page settings looked at and cancelled")
            << QString() << QStringLiteral("Env10") << QSizeF(297, 684);
        // A5 is 148 x 210 mm, or 419.5 x 595.3 points, which the one-point tolerance lets pass as
        // 420 x 595.
        QTest::newRow("A5 chosen on purpose")
            << QStringLiteral("A5") << QStringLiteral("A5") << QSizeF(420, 595);
    }

    void printDialogKeepsTheLayoutsPaperUnlessChanged()
    {
        QFETCH(QString, choose);
        QFETCH(QString, media);
        QFETCH(QSizeF, sheetPt);

        PreviewWindow window(open(2)); // 信封(一): #10, landscape
        // Both are filled by the second answer while print() runs. If the page settings never
        // open, they keep these values and the checks after print() fail.
        QString shown;
        bool landscape = false;
        ModalAnswerer answerer(
            {printOn(m_office->name(),
                     [](QPrintDialog* dialog) {
                         auto* properties = dialog->findChild<QPushButton*>(QStringLiteral("properties"));
                         QVERIFY(properties);
                         // The click opens the page settings as a second modal window while this
                         // first answer is still running. The next answer in the list closes it,
                         // and then printOn() goes on to press Return.
                         properties->click();
                     }),
             [&](QWidget* settings) {
                 auto* sizes = settings->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
                 auto* wide = settings->findChild<QRadioButton*>(QStringLiteral("landscape"));
                 QVERIFY(sizes && wide);
                 // Read before anything is changed, so this is what the dialog offers for the
                 // layout by itself.
                 shown = sizes->currentText();
                 landscape = wide->isChecked();
                 auto* buttons = settings->findChild<QDialogButtonBox*>();
                 // Cancelling must leave the layout's paper in force; the first row then expects
                 // Env10 at the queue.
                 if (choose.isEmpty()) {
                     buttons->button(QDialogButtonBox::Cancel)->click();
                     return;
                 }
                 sizes->setCurrentIndex(sizes->findText(choose));
                 buttons->button(QDialogButtonBox::Ok)->click();
             }});
        window.print();
        QCOMPARE(shown, QStringLiteral("Envelope #10"));
        QVERIFY(landscape);

        const QStringList pdfs = m_office->takePdfs();
        QCOMPARE(pdfs.size(), 1);
        const PdfLayout pdf(pdfs.first());
        QVERIFY(std::abs(pdf.pageSize(0).width() / PointMm - sheetPt.width()) <= 1);
        QVERIFY(std::abs(pdf.pageSize(0).height() / PointMm - sheetPt.height()) <= 1);
        // value(0) gives an empty job when the list is empty, so a missing job fails the
        // comparison instead of reading past the end.
        QCOMPARE(m_office->jobs().value(0).media, media);
    }

    // Prints the same labels three times and compares where one name stands. The plain print must
    // come before save(), which affects later prints on the office queue. The calibration stays
    // until cleanupTestCase(), so a test added after this one would print shifted.
    void calibrationMovesInkOnItsPrinterOnly()
    {
        const QString name = m_names.first();
        const QRectF plain = printedBox(*m_office, name);
        PrinterCalibration::save(m_office->name(), PrinterCalibration{QPointF(2, 2), 1.0});
        const QRectF calibrated = printedBox(*m_office, name);
        const QRectF elsewhere = printedBox(*m_a4Only, name);
        // An empty box is how printedBox() reports failure. It is ruled out first, as positions
        // taken from it would mean nothing.
        QVERIFY2(!plain.isEmpty() && !calibrated.isEmpty() && !elsewhere.isEmpty(), qPrintable(name));
        qInfo("%s: at %.2f, %.2f mm; with +2 mm on its printer at %.2f, %.2f mm; on the other printer at "
              "%.2f, %.2f mm",
              qPrintable(name), plain.x(), plain.y(), calibrated.x(), calibrated.y(), elsewhere.x(),
              elsewhere.y());
        // Positive offsets move the ink right and down. From 20 mm the name must land between 21.8
        // and 22.2 mm, and on the other printer it must stay within 0.2 mm of the plain print.
        QVERIFY(std::abs(calibrated.x() - plain.x() - 2) <= 0.2);
        QVERIFY(std::abs(calibrated.y() - plain.y() - 2) <= 0.2);
        QVERIFY(std::abs(elsewhere.x() - plain.x()) <= 0.2);
        QVERIFY(std::abs(elsewhere.y() - plain.y()) <= 0.2);
    }

private:
    // Each call reads the template and both data files anew, so the caller owns a report that
    // shares nothing with one already given to a window.
    std::unique_ptr<Report> open(int layout) const
    {
        Report::Sources sources;
        sources.templatePath = ProgramDir + QStringLiteral("/rtm/Kovrin%1.rtm").arg(layout);
        sources.dataPath = m_folder.filePath(QStringLiteral("temp.cds"));
        sources.storePath = m_folder.filePath(QStringLiteral("temp2.cds"));
        return Report::open(sources);
    }

    /// Prints the labels (A4, upright) on a queue without the dialog, as the calibration page
    /// is, and finds where the first line holding text is on the first page.
    QRectF printedBox(PrintQueue& queue, const QString& text) const
    {
        PreviewWindow window(open(1));
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(queue.name());
        // The window owns its own report by now, so a second one from the same template supplies
        // the page settings.
        quorrel::ReportPrinter::prepare(printer, *open(1));
        if (!window.printTo(printer)) {
            // A function that returns a value cannot use QVERIFY, so failures are logged here and
            // the empty box makes the caller's check fail.
            qWarning("printing to %s failed", qPrintable(queue.name()));
            return {};
        }
        const QStringList pdfs = queue.takePdfs();
        if (pdfs.size() != 1) {
            qWarning("%s wrote %d files", qPrintable(queue.name()), int(pdfs.size()));
            return {};
        }
        const PdfLayout pdf(pdfs.first());
        for (const PdfLayout::Line& line : pdf.linesOf(0))
            if (readable(line).contains(text))
                return line.mm;
        return {};
    }

    static void clearCalibrations()
    {
        // Runs before and after the tests, so that offsets left by a run that broke off cannot
        // shift the plain print.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("kovrin"),
                  QStringLiteral("quorrel"))
            .remove(QStringLiteral("PrinterCalibration"));
    }

    // Declared before the queues so that it is destroyed after them, the same order as in
    // cleanupTestCase().
    std::unique_ptr<CupsScheduler> m_scheduler;
    std::unique_ptr<PrintQueue> m_office; ///< cups-pdf's own PPD: envelopes, A4, A5, custom sizes
    std::unique_ptr<PrintQueue> m_a4Only;
    QTemporaryDir m_folder;
    QStringList m_names;
};

QTEST_MAIN(tst_PrintQueue)
#include "tst_printqueue.moc"
