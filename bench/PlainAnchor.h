#pragma once

#include <QPageLayout>
#include <QString>
#include <QStringList>

/// The bare work a preview of a template cannot avoid, done by a plain program: reading the
/// columns the template names for every row of the data file, computing the sort keys and
/// sorting. Painting one page into an image is the anchor's other part; the benchmarks time it
/// where the report is at hand.
namespace PlainAnchor {

struct Plan
{
    QStringList columns;    ///< the customer columns the template names
    bool sorted = false;    ///< whether it sorts its rows (the shipped layouts: in mailing order)
    int recordsPerPage = 1; ///< labels a sheet, rows a table page, 1 for one page per customer
    QPageLayout pageLayout;
    QString fontFamily; ///< of its first text
    qreal fontPoints = 10;
};

/// What the template at templatePath reads; throws quorrel::Error for a broken template.
Plan planFor(const QString& templatePath);

/// Reads plan's columns of every row of the data file at dataPath through SQLite and, for a
/// sorted template, sorts the rows in mailing order: the postcode that leads the first
/// address given (else MAIL_NUM), then the customer number. Returns the seconds; rows is set
/// to the rows read. Throws kovrin::Exception.
double readAndSort(const QString& dataPath, const Plan& plan, int* rows = nullptr);

/// The bare program a whole PDF job is measured against: QPdfWriter drawing, for every row in
/// the file's order, the values of plan's columns one line each in its font, plan's records to
/// a page on its paper. Returns the seconds; pages is set to the pages written. Throws
/// kovrin::Exception.
double barePdf(const QString& dataPath, const Plan& plan, const QString& pdfPath, int* pages = nullptr);

} // namespace PlainAnchor
