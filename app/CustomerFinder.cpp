/*
 * Turns the find keys and the find box's signals into moves of the grid's current row, or into
 * ticks on the matching rows. Both finding and ticking pass through readyToSearch, take the text
 * and scope from the box, ask m_search for row numbers and report back as a note in the box.
 * Errors of a search or a ticking run end up in Application::runHandler, except a refused move,
 * which moveTo handles itself. The box is made on first use, so code reachable earlier tests m_box
 * for null. Separately, a timer keeps the visible box off the current row.
 */
#include "app/CustomerFinder.h"

#include "app/FindBox.h"
#include "app/MatchTicker.h"
#include "data/SelectionTicker.h"
#include "dataset/ClientDataSet.h"
#include "grid/DBGrid.h"
#include "shell/Application.h"

#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>

#include <algorithm>

namespace {

using Direction = CustomerSearch::Direction;

const QString kNothingFound = QStringLiteral("找不到符合的客戶");
const QString kNotMoved = QStringLiteral("未移動：目前這筆無法寫入");

// The shortcut belongs to the window, not to the finder; the connections made on it name the
// finder as receiver and so end with it.
QShortcut* windowKey(QWidget* window, const QKeySequence& keys)
{
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    return shortcut;
}

} // namespace

CustomerFinder::CustomerFinder(QWidget* window, grid::DBGrid* grid, ds::ClientDataSet* customers)
    : m_window(window), m_grid(grid), m_customers(customers), m_search(customers)
{
    connect(windowKey(window, QKeySequence(Qt::ControlModifier | Qt::Key_F)), &QShortcut::activated, this,
            &CustomerFinder::openBox);
    // From the grid, once a text has been given; before that they open the box to give one.
    connect(windowKey(window, QKeySequence(Qt::Key_F3)), &QShortcut::activated, this,
            [this] { hasText() ? findFromHandler(Direction::Forward) : openBox(); });
    connect(windowKey(window, QKeySequence(Qt::ShiftModifier | Qt::Key_F3)), &QShortcut::activated, this,
            [this] { hasText() ? findFromHandler(Direction::Backward) : openBox(); });

    // Interval 0 fires once the event loop has handled what is pending, and restarting a running
    // timer leaves one timeout. A move that also scrolls the grid therefore causes one check, made
    // after the grid has settled.
    m_clearOfRow.setSingleShot(true);
    m_clearOfRow.setInterval(0);
    connect(&m_clearOfRow, &QTimer::timeout, this, &CustomerFinder::keepClearOfCurrentRow);
    connect(customers, &ds::ClientDataSet::currentRowChanged, &m_clearOfRow, qOverload<>(&QTimer::start));
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, &m_clearOfRow, qOverload<>(&QTimer::start));
}

// Defined here because unique_ptr needs the complete FindBox to delete it, and the header only
// declares that class.
CustomerFinder::~CustomerFinder() = default;

bool CustomerFinder::hasText() const
{
    // Tests the folded text, so input that folds away to nothing counts as no text and F3 opens
    // the box instead of searching.
    return m_box && !CustomerSearch::fold(m_box->text()).isEmpty();
}

bool CustomerFinder::readyToSearch()
{
    if (!m_box)
        return false;
    if (!hasText()) {
        m_box->setNote(QStringLiteral("請輸入要尋找的文字"));
        return false;
    }
    // m_customers is a QPointer and turns null if the list is destroyed first.
    if (!m_customers || !m_customers->isActive()) {
        m_box->setNote(QStringLiteral("客戶清單未開啟"));
        return false;
    }
    return true;
}

void CustomerFinder::openBox()
{
    if (!m_box) {
        m_box = std::make_unique<FindBox>(m_window);
        connect(m_box.get(), &FindBox::nextAsked, this, [this] { findFromHandler(Direction::Forward); });
        connect(m_box.get(), &FindBox::previousAsked, this, [this] { findFromHandler(Direction::Backward); });
        connect(m_box.get(), &FindBox::tickAllAsked, this,
                [this] { kovrin::Application::runHandler([this] { tickAll(); }); });
        // Editing the criteria makes the next find a fresh one and removes a note that spoke of
        // the old text.
        connect(m_box.get(), &FindBox::criteriaChanged, this, [this] {
            m_freshText = true;
            m_box->setNote({});
        });
    }
    // Read before showing: a box already on screen stays where the operator put it, while a
    // reopened one is placed anew.
    const bool wasVisible = m_box->isVisible();
    // The customers' texts are folded here, once per load of the list, rather than at a find.
    m_search.prepare();
    // Must come before placeBox, whose last step, keepClearOfCurrentRow, ignores a hidden box.
    m_box->showForTyping();
    if (!wasVisible)
        placeBox();
}

void CustomerFinder::findFromHandler(Direction direction)
{
    kovrin::Application::runHandler([&] { find(direction); });
}

void CustomerFinder::find(Direction direction)
{
    if (!readyToSearch())
        return;
    const QString text = m_box->text();
    const CustomerSearch::Scope scope = m_box->scope();
    // A new text is looked for from the current row on, its own included; the next and the
    // previous match of the same text are looked for beyond it.
    const int current = m_customers->currentRow();
    // With row 5 current, a fresh text starts from 4 going forward or from 6 going backward, so
    // row 5 itself is the first candidate; a repeated find starts from 5. On row 0 a fresh forward
    // search passes -1.
    const int from = !m_freshText ? current : direction == Direction::Forward ? current - 1 : current + 1;
    // A text that is a customer's number finds that customer before any other match.
    std::optional<CustomerSearch::Hit> hit;
    // Skipped on repeated finds, otherwise F3 would return to the numbered customer for ever. The
    // hit is marked as not wrapped, so jumping upwards to it gives no note about starting over.
    if (m_freshText)
        if (const int row = m_search.numberRow(text, scope); row >= 0)
            hit = CustomerSearch::Hit{row, false};
    if (!hit)
        hit = m_search.find(text, scope, from, direction);
    if (!hit) {
        m_box->setNote(kNothingFound);
        return;
    }
    // A refused move leaves m_freshText as it was, so a retry of a fresh text searches from the
    // same place again.
    if (!moveTo(hit->row)) {
        m_box->setNote(kNotMoved);
        return;
    }
    m_freshText = false;
    keepClearOfCurrentRow();
    m_box->setNote(!hit->wrapped                     ? QString()
                   : direction == Direction::Forward ? QStringLiteral("已從頭開始")
                                                     : QStringLiteral("已從最後一筆開始"));
}

bool CustomerFinder::moveTo(int row)
{
    // Caught here rather than left to runHandler, so that find can still set its note after the
    // reason has been shown.
    try {
        m_customers->setCurrentRow(row);
    } catch (const std::exception& e) {
        kovrin::Application::showException(e);
        return false;
    }
    return true;
}

void CustomerFinder::tickAll()
{
    if (!readyToSearch())
        return;
    // The row being edited is finished first, as any move would: posted, or a new row that was
    // never changed dropped, so that the matches are the rows the list keeps.
    try {
        m_customers->checkBrowseMode();
    } catch (...) {
        // The note is set before rethrowing; the exception itself goes on to the runHandler around
        // tickAll.
        m_box->setNote(QStringLiteral("未勾選：目前這筆無法寫入"));
        throw;
    }
    const std::vector<int> matches = m_search.matches(m_box->text(), m_box->scope());
    std::vector<int> unticked;
    std::copy_if(matches.cbegin(), matches.cend(), std::back_inserter(unticked),
                 [this](int row) { return !SelectionTicker::isTicked(*m_customers, row); });
    // Has to precede the test of unticked, which is empty as well when nothing matched and would
    // report 0 customers as already ticked.
    if (matches.empty()) {
        m_box->setNote(kNothingFound);
        return;
    }
    if (unticked.empty()) {
        m_box->setNote(QStringLiteral("符合的 %1 位客戶都已勾選").arg(matches.size()));
        return;
    }
    if (!confirmTicking(int(matches.size()), int(unticked.size()))) {
        m_box->setNote({});
        return;
    }
    // Only the unticked rows are handed over, so outcome.ticked counts against them: with 12
    // matches, 5 unticked and a stop after 2, the note says 2 ticked and 3 not.
    const MatchTicker::Outcome outcome = MatchTicker::tick(m_window, *m_customers, unticked);
    switch (outcome.end) {
    case MatchTicker::Outcome::End::Done:
        m_box->setNote(QStringLiteral("已勾選 %1 位客戶").arg(outcome.ticked));
        break;
    case MatchTicker::Outcome::End::Stopped:
        m_box->setNote(QStringLiteral("已停止：勾選了 %1 位，%2 位未勾選")
                           .arg(outcome.ticked)
                           .arg(int(unticked.size()) - outcome.ticked));
        break;
    case MatchTicker::Outcome::End::Failed:
        m_box->setNote(QStringLiteral("寫入失敗而停止：勾選了 %1 位").arg(outcome.ticked));
        break;
    }
}

bool CustomerFinder::confirmTicking(int matches, int unticked)
{
    const QString text = unticked == matches
                             ? QStringLiteral("符合的客戶共 %1 位。要全部勾選嗎？").arg(matches)
                             : QStringLiteral("符合的客戶共 %1 位，其中 %2 位尚未勾選。要全部勾選嗎？")
                                   .arg(matches)
                                   .arg(unticked);
    QMessageBox box(QMessageBox::Question, kovrin::Application::title(), text,
                    QMessageBox::Yes | QMessageBox::No, m_box.get());
    box.setTextFormat(Qt::PlainText);
    // Enter and Esc both answer No, so ticking many rows takes a deliberate choice.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void CustomerFinder::placeBox()
{
    // Beside the window where the screen has room, right before left; else in the window's
    // top right corner, off the current row.
    const QScreen* screen = m_window->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    const QRect window = m_window->frameGeometry();
    const QSize size = m_box->frameGeometry().size();
    // QRect::right() is the last column inside, hence the +1. For a window spanning 100 to 918 and
    // a box 300 wide, the box would take 919 to 1218. If the screen ends at 1023, the left side is
    // tried: 100 - 300 = -200, off a screen starting at 0, so the box goes to 918 - 300 + 1 = 619,
    // flush with the window's right edge.
    QPoint place(window.right() + 1, window.top());
    if (room.isValid() && place.x() + size.width() - 1 > room.right()) {
        place.setX(window.left() - size.width());
        if (place.x() < room.left())
            place.setX(std::max(room.left(), window.right() - size.width() + 1));
    }
    m_box->move(place);
    keepClearOfCurrentRow();
}

void CustomerFinder::keepClearOfCurrentRow()
{
    if (!m_box || !m_box->isVisible() || !m_grid || !m_grid->currentIndex().isValid())
        return;
    const QWidget* viewport = m_grid->viewport();
    const int y = m_grid->rowViewportPosition(m_grid->currentIndex().row());
    const int height = m_grid->rowHeight(m_grid->currentIndex().row());
    // A current row scrolled out of view cannot be covered, so the box stays put.
    if (y + height <= 0 || y >= viewport->height())
        return;
    // Mapped to screen coordinates, the ones the box's frameGeometry uses.
    const QRect row(viewport->mapToGlobal(QPoint(0, y)), QSize(viewport->width(), height));
    const QRect box = m_box->frameGeometry();
    if (!box.intersects(row))
        return;
    // Below the row where the screen has room, else above it.
    const QScreen* screen = m_window->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // For a row at 400 to 419 and a box 150 high, top is 420 and the box ends at 569. If the
    // screen ends at 500, it goes to 400 - 150 = 250 and ends at 399, just above the row. The
    // clamp to room.top() puts staying on the screen before clearing the row.
    int top = row.bottom() + 1;
    if (room.isValid() && top + box.height() - 1 > room.bottom())
        top = std::max(room.top(), row.top() - box.height());
    m_box->move(box.left(), top);
}
