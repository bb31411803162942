#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

namespace ds {
class ClientDataSet;
class Field;
} // namespace ds

/// Finds customers of the customer list by a text, compared as an operator reads it: without
/// regard to case, full-width letters and digits as half-width ones, 臺 as 台, blanks at the
/// ends ignored; in phone numbers, separators such as "-" and blanks are ignored too.
///
/// The searched columns are folded once after the list loads (at the first search), not at
/// every search; a change of a searched text in the list folds them again at the next search.
class CustomerSearch : public QObject
{
    Q_OBJECT

public:
    /// Where to look: every column of the groups below, or one group.
    enum class Scope { AllFields, Number, Name, ShortName, Contact, Phone, Address };
    enum class Direction { Forward, Backward };
    struct Hit
    {
        int row = -1;
        bool wrapped = false; ///< the search went past the list's end (or start) to reach it
    };

    explicit CustomerSearch(ds::ClientDataSet* customers, QObject* parent = nullptr);
    ~CustomerSearch() override;

    /// The text as it is compared.
    static QString fold(QStringView text);

    /// The first matching row after `from` (Backward: before it), going on from the other end
    /// of the list when there is none; `from` itself comes last. From -1 the search starts at
    /// the list's first (Backward: last) row. Nothing when no row matches.
    std::optional<Hit> find(const QString& text, Scope scope, int from, Direction direction);
    /// The row whose customer number is the text, where the scope includes the number; -1 if none.
    int numberRow(const QString& text, Scope scope);
    /// Every matching row, in list order.
    std::vector<int> matches(const QString& text, Scope scope);
    /// Folds the searched columns now if the list changed since they were last folded.
    void prepare();

private:
    /// One searched column of every row, folded: row 0, a separator, row 1, a separator, ...
    struct Column
    {
        Scope scope;
        QString name;
        bool phone = false;
        QString text;
        std::vector<qsizetype> starts; ///< where each row starts in text, then text's size

        /// The row that the text at position belongs to.
        int rowAt(qsizetype position) const;
        QStringView row(int row) const;
    };

    void markStale() { m_stale = true; }
    void rowMayHaveChanged(int row);
    QString foldedCell(const Column& column, const ds::Field& field, int row) const;
    std::vector<const Column*> columnsOf(Scope scope) const;
    /// The text as it is looked for in the column; empty when it cannot match there.
    static QString needleFor(const Column& column, const QString& folded);

    QPointer<ds::ClientDataSet> m_customers;
    std::vector<Column> m_columns;
    int m_rows = 0;
    bool m_stale = true;
};
