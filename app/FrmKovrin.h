#pragma once

#include "core/Exception.h"
#include "print/PreviewerLibrary.h" // EDLLLoadError

#include <QWidget>

#include <memory>

class CustomerFinder;
class CustomerList;
class QFrame;
class QSessionManager;

namespace kovrin {
class RadioGroup;
class SpeedButton;
} // namespace kovrin
namespace dbx {
class SqlConnection;
class SqlQuery;
} // namespace dbx
namespace grid {
class DBEdit;
class DBGrid;
} // namespace grid
namespace ds {
class ClientDataSet;
class DataSource;
} // namespace ds

/// The customer selection window: the view filter, the print layouts, the print and exit
/// buttons and the customer grid. It owns every component and all of them live exactly as
/// long as it does.
///
/// Creating the window builds its controls, then completes loading (connection, customer
/// list); a failure there leaves the constructor. The create handler runs last and its
/// failure is only reported.
class TFormKovrin : public QWidget
{
    Q_OBJECT

public:
    explicit TFormKovrin(QWidget* parent = nullptr);
    ~TFormKovrin() override;

    /// The client area the controls were laid out for.
    static constexpr QSize DesignedClientSize{803, 529};
    /// The window's outer size as designed, frame included; the first place is worked out from it.
    static constexpr QSize DesignedOuterSize{819, 565};

    /// Where a window of outerSize first stands on a desktop of the given size: centred, and
    /// never beyond the desktop's left or top edge.
    static QPoint centredPosition(const QSize& desktop, const QSize& outerSize);

    /// Closes the window with nobody there to answer: pending text and the row being edited
    /// are written as on any close, and if that fails the row's change is dropped and the
    /// reason goes to standard error instead of a message box. For termination signals.
    void closeUnattended(const QString& reason);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void createDataComponents();
    void resolveReferences();
    ds::ClientDataSet& customers() const;
    void alignControls();
    void placeOnDesktop();

    // Runs once every component exists: connects to the database, then opens the customer list.
    void loaded();
    // Asked before the window closes or the session ends; false keeps the window open.
    bool canClose();
    // The current row cannot be written: whether the operator gives its change up to close.
    bool closeAnyway();
    // Closing unattended: says on standard error why the row's change is dropped, and drops it.
    void closingDropsRow(const std::exception& e);
    void closeOnceNoBoxIsUp();
    void sessionEnding(QSessionManager& manager);
    void applicationQuitting();

    // The view filter changed: re-query the customer list.
    void RadioGroup1Click();
    // Hand the customer list to the report previewer.
    void SpeedButton1Click();
    // Build the store-choice record.
    void FormCreate();
    void SpeedButton2Click();
    // Write the row's flag and memo back to the database.
    void CDS_CustBeforePost();

    // Owned here in this order and destroyed in the reverse one, before the window's own
    // children go: the controls first, then the data components, and the connection, which
    // disconnects, last. Those that are the window's children leave it as they go.
    std::unique_ptr<dbx::SqlConnection> SQLConnection1;
    std::unique_ptr<ds::DataSource> DataSource1;
    std::unique_ptr<CustomerList> m_customerList; ///< SQL_Cust, DSP_Cust, CDS_Cust, SQLQuery2
    std::unique_ptr<ds::ClientDataSet> CDS;
    std::unique_ptr<dbx::SqlQuery> SQLQuery1;
    std::unique_ptr<QFrame> Panel1;
    std::unique_ptr<QFrame> Panel2;
    std::unique_ptr<QFrame> Panel3;
    std::unique_ptr<CustomerFinder> m_finder; ///< Ctrl+F, F3, Shift+F3 and the find box

    // The controls on the panels, owned by them.
    kovrin::SpeedButton* SpeedButton1 = nullptr;
    kovrin::SpeedButton* SpeedButton2 = nullptr;
    kovrin::RadioGroup* RadioGroup1 = nullptr;
    kovrin::RadioGroup* RadioGroup2 = nullptr;
    grid::DBGrid* wwDBGrid1 = nullptr;
    grid::DBEdit* wwDBEdit1 = nullptr;

    bool m_placed = false;
    bool m_unattended = false; ///< closing for a signal: no one answers questions
};

/// The main window while it exists; null before it is created and after it is destroyed.
extern TFormKovrin* FormKovrin;
