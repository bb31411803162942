#pragma once

#include "data/CustomerSearch.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class FindBox;
class QWidget;

namespace ds {
class ClientDataSet;
}
namespace grid {
class DBGrid;
}

/// Finding customers from the keyboard: Ctrl+F opens the find box beside the window, F3 and
/// Shift+F3 find the next and previous match from the grid as from the box. A match is reached
/// as any move of the grid's current row: the row being left is posted first, and a refused
/// post keeps the grid where it is. "全部勾選" ticks every match of the current view.
class CustomerFinder : public QObject
{
    Q_OBJECT

public:
    /// window: the main window, which gets the keys; grid and customers: its grid and list.
    CustomerFinder(QWidget* window, grid::DBGrid* grid, ds::ClientDataSet* customers);
    ~CustomerFinder() override;

    /// The find box; null until it is first opened.
    FindBox* box() const { return m_box.get(); }

private:
    void openBox();
    void find(CustomerSearch::Direction direction);
    void findFromHandler(CustomerSearch::Direction direction);
    void tickAll();
    bool hasText() const;
    /// Whether there is a text to look for and a list to look in; if not, the box says so.
    bool readyToSearch();
    /// Posts the row being left as a click would, then makes row current; false when the post
    /// was refused (the operator has been shown why).
    bool moveTo(int row);
    bool confirmTicking(int matches, int unticked);
    void placeBox();
    /// Moves the box off the grid's current row when it covers it.
    void keepClearOfCurrentRow();

    QWidget* m_window;
    QPointer<grid::DBGrid> m_grid;
    QPointer<ds::ClientDataSet> m_customers;
    CustomerSearch m_search;
    std::unique_ptr<FindBox> m_box;
    QTimer m_clearOfRow;     ///< coalesces the moves of the current row into one look at the box
    bool m_freshText = true; ///< the text or where to look changed since the last find
};
