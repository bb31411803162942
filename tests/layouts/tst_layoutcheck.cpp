/*
 * Runs quorrel-render as a separate process and judges it by its exit code and the lines it
 * prints. initTestCase writes one customer file and one store file into a temporary folder, and
 * the tests share them. Layouts go through check(), whose output figuresOf() parses into key and
 * value pairs. The last test also renders each layout to a PDF and measures the ink there with
 * PdfLayout, so that two independent measurements have to agree. As the tests use them, exit code
 * 0 means the rules hold, 3 that some are broken and 2 that the input or options were refused.
 */
#include "LayoutFixtures.h"
#include "LayoutVariants.h"
#include "PdfLayout.h"

#include <QImageReader>
#include <QtTest>

#include <map>
#include <set>

namespace {

constexpr int DemoCount = 21;    // with the four cases: 25 customers, the long address the 24th
constexpr qreal Agreement = 0.1; // mm between the check's figures and the PDF's
// The PDF's ink is measured at 600 dpi: at 300 a pixel is 0.085 mm, and a height or a gap,
// two edges each a pixel's step off, would differ by about the 0.1 mm asked for on its own.
constexpr int InkDpi = 600;
const QString ProgramDir = QStringLiteral(KOVRIN_PROGRAM_DIR);

// What one call of quorrel-render left behind.
struct Run
{
    // Stays -1 when the program crashed or did not finish, which matches none of the codes the
    // tests expect.
    int exitCode = -1;
    QStringList lines; ///< standard output
    QString errors;
};

/// One line of --figures: figure rule=… element=… … holds=yes
struct Figure
{
    std::map<QString, QString> keys;
    QString key(const char* name) const
    {
        // A key the line does not have reads as an empty text.
        const auto found = keys.find(QLatin1String(name));
        return found == keys.end() ? QString() : found->second;
    }
    // Printed pages count from 1, PdfLayout's from 0: "24" becomes 23. A figure that belongs to no
    // page has "-" and gives -1.
    int page() const { return key("page") == QLatin1String("-") ? -1 : key("page").toInt() - 1; }
    double value() const { return key("value").toDouble(); }
    // A figure without a measurement has "-" as its value; test this before using value(), which
    // would read it as 0.
    bool numeric() const { return key("value") != QLatin1String("-"); }
    QRectF box(const char* name) const
    {
        const QStringList parts = key(name).split(QLatin1Char(','));
        if (parts.size() != 4)
            return {};
        // The parts are left, top, width and height in mm: "10,20,30,5" reaches to 40 across and
        // 25 down.
        return QRectF(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble());
    }
};

QList<Figure> figuresOf(const QStringList& lines)
{
    QList<Figure> figures;
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1String("figure ")))
            continue;
        Figure figure;
        // Blanks separate the pairs, so a value cannot hold one; mid(7) cuts off the leading
        // "figure ".
        for (const QString& word : line.mid(7).split(QLatin1Char(' '))) {
            // Only the first equals sign splits the pair, so a value may contain further ones.
            const qsizetype at = word.indexOf(QLatin1Char('='));
            figure.keys[word.left(at)] = word.mid(at + 1);
        }
        figures << figure;
    }
    return figures;
}

/// How far apart two rectangles are across and down (0 where they overlap).
QPointF apart(const QRectF& a, const QRectF& b)
{
    // At most one of the two differences on an axis is positive. If a ends at 30 and b begins at
    // 45, they are 15 apart across, whichever is passed first.
    return QPointF(std::max({0.0, b.left() - a.right(), a.left() - b.right()}),
                   std::max({0.0, b.top() - a.bottom(), a.top() - b.bottom()}));
}

// The straight distance: 3 mm across and 4 mm down make 5 mm.
qreal gap(const QRectF& a, const QRectF& b)
{
    const QPointF d = apart(a, b);
    return std::hypot(d.x(), d.y());
}

} // namespace

/// quorrel-render --check on the shipped layouts and on variants that each break one of the
/// post's rules; and its figures against the PDF's own measure (PdfLayout).
class TestLayoutCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls the function ending in _data first and then runs the test of the same name
    // once for each row it added.
    void shippedLayoutsPass_data();
    void shippedLayoutsPass();
    void variantsBreakTheirRule_data();
    void variantsBreakTheirRule();
    void ruleSwitchedOffIsReported();
    void badInput();
    void figuresAgreeWithThePdf_data();
    void figuresAgreeWithThePdf();

private:
    Run run(const QStringList& arguments) const;
    Run check(const QString& path, const QStringList& extra = {}) const;
    QString write(const LayoutVariant& variant);

    // Holds the data files, changed layouts and PDFs; it is removed together with the test object.
    QTemporaryDir m_folder;
    QString m_data, m_store;
};

// Runs once before the other tests; if a check here fails, Qt Test skips them all.
void TestLayoutCheck::initTestCase()
{
    QVERIFY2(QFileInfo::exists(ProgramDir + QStringLiteral("/quorrel-render")),
             "quorrel-render is not built");
    QVERIFY(m_folder.isValid());
    // A4 at 600 dpi is about 4961 x 7016 pixels. Qt counts at least four bytes for each when
    // reading, about 139 MB, which is over Qt 6's default limit of 128 MB.
    QImageReader::setAllocationLimit(512); // MB: an A4 page at 600 dpi
    m_data = m_folder.filePath(QStringLiteral("temp.cds"));
    m_store = m_folder.filePath(QStringLiteral("temp2.cds"));
    // write() returns the failure as text, so an empty text means that the file was written.
    QCOMPARE(LayoutFixtures::customers(DemoCount).write(m_data), QString());
    QCOMPARE(LayoutFixtures::store().write(m_store), QString());
    // figuresAgreeWithThePdf relies on this position: it takes page DemoCount + 2 for the long
    // address.
    QCOMPARE(LayoutFixtures::cases().at(2).id, QStringLiteral("Z000003")); // the long address
}

Run TestLayoutCheck::run(const QStringList& arguments) const
{
    QProcess process;
    process.start(ProgramDir + QStringLiteral("/quorrel-render"), arguments);
    Run result;
    // Also false when the program could not be started, not only after the five minutes.
    if (!process.waitForFinished(300000)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        process.waitForFinished();
        result.errors = QStringLiteral("quorrel-render did not finish");
        return result;
    }
    // After a crash exitCode() means nothing, so it is replaced by -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The output's final line break would otherwise add an empty entry, and the tests expect the
    // summary in lines.last().
    result.lines =
        QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    result.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// Checks the layout at path against the shared data files; extra options follow at the end.
Run TestLayoutCheck::check(const QString& path, const QStringList& extra) const
{
    return run(QStringList{QStringLiteral("--check"), path, QStringLiteral("--data"), m_data,
                           QStringLiteral("--store"), m_store} +
               extra);
}

// Returns an empty path on failure, with the reason in the test log; callers test for it before
// they go on.
QString TestLayoutCheck::write(const LayoutVariant& variant)
{
    QString failure;
    const QString path = variant.write(m_folder.path(), &failure);
    if (path.isEmpty())
        qWarning("%s", qPrintable(failure));
    return path;
}

void TestLayoutCheck::shippedLayoutsPass_data()
{
    QTest::addColumn<int>("layout");
    for (int layout = 0; layout <= 5; ++layout)
        QTest::addRow("Kovrin%d", layout) << layout;
}

void TestLayoutCheck::shippedLayoutsPass()
{
    QFETCH(int, layout);
    const QString path = ProgramDir + QStringLiteral("/rtm/Kovrin%1.rtm").arg(layout);
    const Run result = check(path, {QStringLiteral("--figures")});
    QVERIFY2(result.exitCode == 0, qPrintable(result.lines.join(QLatin1Char('\n')) + result.errors));
    // The summary is the last line, after the figures, and names the layout by the path it was
    // given.
    QVERIFY2(result.lines.last().startsWith(path + QStringLiteral(": the post's rules hold (")),
             qPrintable(result.lines.last()));
    // Every layout but the counter list has the figures of its roles, all holding.
    const QList<Figure> figures = figuresOf(result.lines);
    // True must meet true here: layout 0 has to give no figures, and each of the others at least
    // one.
    QCOMPARE(figures.isEmpty(), layout == 0);
    for (const Figure& figure : figures)
        QCOMPARE(figure.key("holds"), QStringLiteral("yes"));
}

void TestLayoutCheck::variantsBreakTheirRule_data()
{
    // Rows carry only the position in LayoutVariant::all(). The test calls all() again and picks
    // by that position, so the list must come out in the same order each time.
    QTest::addColumn<int>("index");
    const QList<LayoutVariant> variants = LayoutVariant::all();
    for (int i = 0; i < variants.size(); ++i)
        QTest::newRow(qPrintable(variants[i].name)) << i;
}

// Takes three views of the same breach and holds them together: the breach lines, the summary's
// count and the figures behind them.
void TestLayoutCheck::variantsBreakTheirRule()
{
    QFETCH(int, index);
    const LayoutVariant variant = LayoutVariant::all().at(index);
    const QString path = write(variant);
    QVERIFY(!path.isEmpty());
    const Run result = check(path, {QStringLiteral("--figures")});
    QVERIFY2(result.exitCode == 3, qPrintable(result.lines.join(QLatin1Char('\n')) + result.errors));

    // Every breach is the variant's rule, on its element.
    QStringList breaches;
    // Breach lines and the summary both begin with the path; the summary is told apart by its
    // ending. Figure lines begin with "figure " and drop out.
    for (const QString& line : result.lines) {
        if (line.startsWith(path + QStringLiteral(": ")) &&
            !line.endsWith(QLatin1String(" of the post's rules")))
            breaches << line;
    }
    QVERIFY(!breaches.isEmpty());
    const QString prefix = path + QStringLiteral(": ") + variant.element;
    for (const QString& breach : std::as_const(breaches)) {
        // A breach of another rule or on another element fails the test too: a variant may break
        // nothing besides what it was made for.
        QVERIFY2(breach.startsWith(prefix) && breach.contains(QStringLiteral(": %1: ").arg(variant.rule)),
                 qPrintable(breach));
    }
    // The summary's number must equal the breach lines counted above, with the singular for
    // exactly one.
    QCOMPARE(result.lines.last(),
             path + (breaches.size() == 1
                         ? QStringLiteral(": 1 breach of the post's rules")
                         : QStringLiteral(": %1 breaches of the post's rules").arg(breaches.size())));

    // The line gives the worst figure that --figures measured, outside its rule.
    const QList<Figure> figures = figuresOf(result.lines);
    const Figure* worst = nullptr;
    for (const Figure& figure : figures) {
        if (figure.key("rule") != variant.rule || figure.key("holds") != QLatin1String("no"))
            continue;
        // The smallest value counts as the worst. The pointer stays valid because figures is const
        // and is not changed afterwards.
        if (!worst || (figure.numeric() && figure.value() < worst->value()))
            worst = &figure;
    }
    QVERIFY(worst);
    if (worst->numeric()) {
        const QString value = worst->key("value");
        // Compared as text, so a breach has to show the figure with the same digits as --figures
        // printed.
        QVERIFY2(breaches.filter(QStringLiteral(" %1 mm").arg(value)).size() >= 1,
                 qPrintable(value + QLatin1Char('\n') + breaches.join(QLatin1Char('\n'))));
        qInfo("%s: %s", qPrintable(variant.name), qPrintable(breaches.first().mid(path.size() + 2)));
    }
    if (!variant.customer.isEmpty()) {
        // A variant that only one customer's data breaks gives a single line, which names that
        // customer and no total of customers.
        QCOMPARE(breaches.size(), 1);
        QVERIFY2(breaches.first().contains(variant.customer), qPrintable(breaches.first()));
        QVERIFY2(!breaches.first().contains(QLatin1String("customers in all")), qPrintable(breaches.first()));
        qInfo("%s: %s", qPrintable(variant.name), qPrintable(breaches.first().mid(path.size() + 2)));
    }
}

// Breaks labelSize as the variant does, but lets the layout itself switch that rule off: the check
// then passes and still reports the switch with its reason.
void TestLayoutCheck::ruleSwitchedOffIsReported()
{
    LayoutVariant variant = LayoutVariant::all().at(4);
    // Guards the fixed position 4 above: if the list is reordered, the test stops here and does
    // not go on with another rule.
    QCOMPARE(variant.rule, QStringLiteral("labelSize"));
    // A copy is taken before variant.change is replaced; a lambda that went through variant.change
    // would end up calling itself.
    const auto change = variant.change;
    variant.name = QStringLiteral("labels switched off");
    variant.change = [change](QJsonObject& layout) {
        change(layout);
        layout.insert(QStringLiteral("check"),
                      QJsonObject{{QStringLiteral("ignore"), QJsonArray{QStringLiteral("labelSize")}},
                                  {QStringLiteral("why"), QStringLiteral("our counter takes these labels")}});
    };
    const QString path = write(variant);
    const Run result = check(path);
    QVERIFY2(result.exitCode == 0, qPrintable(result.lines.join(QLatin1Char('\n')) + result.errors));
    QVERIFY2(
        result.lines.contains(
            path + QStringLiteral(": check: labelSize switched off: \"our counter takes these labels\"")),
        qPrintable(result.lines.join(QLatin1Char('\n'))));
    QVERIFY(result.lines.last().startsWith(path + QStringLiteral(": the post's rules hold")));
}

// Three refusals, each with exit code 2: a layout that does not exist, --check together with
// --pdf, and --figures without --check.
void TestLayoutCheck::badInput()
{
    const QString missing = m_folder.filePath(QStringLiteral("missing.rtm"));
    Run result = check(missing);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.errors.contains(missing), qPrintable(result.errors));
    // --check measures; it renders nothing.
    result = run({QStringLiteral("--check"), ProgramDir + QStringLiteral("/rtm/Kovrin1.rtm"),
                  QStringLiteral("--pdf"), m_folder.filePath(QStringLiteral("out.pdf"))});
    QCOMPARE(result.exitCode, 2);
    QVERIFY(!QFileInfo::exists(m_folder.filePath(QStringLiteral("out.pdf"))));
    result = run({QStringLiteral("--figures"), QStringLiteral("--pdf"),
                  m_folder.filePath(QStringLiteral("out.pdf")), QStringLiteral("--template"),
                  ProgramDir + QStringLiteral("/rtm/Kovrin1.rtm")});
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.errors.contains(QStringLiteral("--figures belongs to --check")),
             qPrintable(result.errors));
}

// Two methods, one answer: the engine's figures (glyph outlines as painted) against the PDF's
// ink (PdfLayout), for the shipped layouts and every variant, within 0.1 mm.
void TestLayoutCheck::figuresAgreeWithThePdf_data()
{
    QTest::addColumn<int>("index"); // -1 .. -5: the shipped Kovrin1 .. 5; else a variant
    // Shipped layouts are stored negative because 0 is already the first variant: -3 means
    // Kovrin3.
    for (int layout = 1; layout <= 5; ++layout)
        QTest::addRow("Kovrin%d", layout) << -layout;
    const QList<LayoutVariant> variants = LayoutVariant::all();
    for (int i = 0; i < variants.size(); ++i) {
        // The stock is no ink; text printed over another's cannot be told apart in the PDF's.
        if (variants[i].rule != QLatin1String("labelSize") &&
            variants[i].rule != QLatin1String("postcodeAlone"))
            QTest::newRow(qPrintable(variants[i].name)) << i;
    }
}

// Checks and renders the same layout with the same data, then measures in the PDF the regions that
// the check's figures name.
void TestLayoutCheck::figuresAgreeWithThePdf()
{
    QFETCH(int, index);
    const LayoutVariant variant = index < 0 ? LayoutVariant::shipped(-index) : LayoutVariant::all().at(index);
    // Shipped layouts are copied into the temporary folder as well, so the PDF written beside the
    // layout does not land in the program's folder.
    const QString path = write(variant);
    QVERIFY(!path.isEmpty());
    const Run result = check(path, {QStringLiteral("--figures")});
    // Broken rules are no obstacle here: the figures are printed either way, and only their
    // agreement counts.
    QVERIFY2(result.exitCode == 0 || result.exitCode == 3, qPrintable(result.errors));
    const QString pdfPath = path + QStringLiteral(".pdf");
    const Run rendered = run({QStringLiteral("--template"), path, QStringLiteral("--data"), m_data,
                              QStringLiteral("--store"), m_store, QStringLiteral("--pdf"), pdfPath});
    QCOMPARE(rendered.exitCode, 0);
    const PdfLayout pdf(pdfPath, InkDpi);
    QVERIFY2(pdf.error().isEmpty(), qPrintable(pdf.error()));

    // The first pages, the long address's, and every page with a figure outside its rule.
    const QList<Figure> figures = figuresOf(result.lines);
    // Indexes from 0: DemoCount + 2 is 23, the 24th customer's page.
    std::set<int> pages{0, 1, DemoCount + 2};
    std::set<QString> broken;
    for (const Figure& figure : figures) {
        // insert().second is true only for a rule's first failing figure, so each broken rule adds
        // at most one page to render. The page is tested first, so that a figure without one does
        // not use up its rule.
        if (figure.key("holds") == QLatin1String("no") && figure.page() >= 0 &&
            broken.insert(figure.key("rule")).second)
            pages.insert(figure.page());
    }
    // A figure's ink with a margin for the PDF's pixels, less than the space between two rows.
    const auto grown = [](const QRectF& r) { return r.adjusted(-0.12, -0.12, 0.12, 0.12); };
    int compared = 0;
    qreal worst = 0;
    for (const Figure& figure : figures) {
        const int page = figure.page();
        const QString rule = figure.key("rule");
        // Figures on pages not chosen above, without a page or without a number are passed over
        // and not counted.
        if (page < 0 || !pages.count(page) || page >= pdf.pageCount() || !figure.numeric())
            continue;
        qreal difference = 0;
        QString printed;
        if (rule == QLatin1String("postcodeHeight") || rule == QLatin1String("charHeight")) {
            const QRectF ink = figure.box("ink");
            const QRectF box = pdf.inkBox(page, grown(ink));
            // The figure is the ink's height, or for vertical writing its width.
            const qreal measured =
                std::abs(figure.value() - ink.height()) < 0.006 ? box.height() : box.width();
            difference = std::abs(measured - figure.value());
            printed = QString::number(measured);
        } else if (rule == QLatin1String("senderDistance")) {
            // Compared across and down, each: a slanting gap would add the two axes' pixel
            // steps of the PDF's picture.
            const QRectF from = figure.box("ink"), to = figure.box("other");
            // First the check has to agree with itself: the distance between its two boxes must be
            // its figure. Only then can the boxes stand in for the figure below.
            QVERIFY2(std::abs(gap(from, to) - figure.value()) < 0.02, qPrintable(figure.key("value")));
            const QPointF checked = apart(from, to);
            const QPointF measured = apart(pdf.inkBox(page, grown(from)), pdf.inkBox(page, grown(to)));
            difference = std::max(std::abs(measured.x() - checked.x()), std::abs(measured.y() - checked.y()));
            printed = QStringLiteral("%1 across, %2 down").arg(measured.x()).arg(measured.y());
        } else if (rule == QLatin1String("stampArea")) {
            // The figure is the height of the ink inside the area, so an empty area counts as 0.
            // The area is not grown, as ink just outside it must not count.
            const QRectF box = pdf.inkBox(page, figure.box("other"));
            const qreal measured = box.isEmpty() ? 0 : box.height();
            difference = std::abs(measured - figure.value());
            printed = QString::number(measured);
        } else {
            // Other rules have no counterpart in the PDF's ink here, so they do not add to
            // compared.
            continue;
        }
        worst = std::max(worst, difference);
        QVERIFY2(difference <= Agreement,
                 qPrintable(QStringLiteral("%1 on page %2: the check %3 mm, the PDF %4 mm (%5)")
                                .arg(rule)
                                .arg(page + 1)
                                .arg(figure.value())
                                .arg(printed, figure.key("element"))));
        ++compared;
    }
    qInfo("%d figures compared, the largest difference %.3f mm", compared, worst);
    // Without a minimum the test would also pass when every figure had been skipped.
    QVERIFY(compared >= 3);
}

// Provides main() with a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TestLayoutCheck)
#include "tst_layoutcheck.moc"
