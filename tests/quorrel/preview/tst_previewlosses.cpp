#include "DataFile.h"
#include "ModalAnswerer.h"
#include "quorrel/preview/PageView.h"
#include "quorrel/preview/PreviewWindow.h"
#include "quorrel/preview/RuleWarning.h"

#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using quorrel::PreviewWindow;
using quorrel::Report;

/// The preview tells the operator of lines that the print leaves out or cuts, barcodes that
/// cannot be made and data files' text that had to be mended.
class tst_PreviewLosses : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // The shipped labels over customers with these addresses.
    std::unique_ptr<Report> labels(const QStringList& addresses)
    {
        QList<QStringList> rows;
        for (int i = 0; i < addresses.size(); ++i)
            rows << QStringList{QStringLiteral("C%1").arg(i + 1),
                                QStringLiteral("客戶%1").arg(i + 1),
                                QStringLiteral("王大明"),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                QString(),
                                addresses[i]};
        return shipped(1, DataFile::customers(rows));
    }

    // The shipped layout number layout over customers.
    std::unique_ptr<Report> shipped(int layout, DataFile customers)
    {
        customers.names << QStringLiteral("FREI_ADD");
        for (QVariantList& row : customers.rows)
            row << QVariant();
        Report::Sources sources;
        sources.templatePath = QStringLiteral(KOVRIN_PROGRAM_DIR "/rtm/Kovrin%1.rtm").arg(layout);
        sources.dataPath = m_dir.filePath(QStringLiteral("temp%1.cds").arg(++m_files));
        if (!customers.write(sources.dataPath))
            return nullptr;
        return Report::open(sources);
    }

    /// What the preview of a report shows: its status line's warning (empty when none is
    /// shown), and the heading and the list of the box that a click on it opens; and the
    /// layout check's warning beside it.
    struct Shown
    {
        QString warning, heading, list, rules;
    };

    /// Waits until the preview has checked every page.
    static Shown shown(std::unique_ptr<Report> report)
    {
        Shown result;
        if (!report)
            return result;
        PreviewWindow window(std::move(report));
        QSignalSpy checked(&window, &PreviewWindow::layoutCompleted);
        window.show();
        // Every page is checked behind the first.
        if (!QTest::qWaitForWindowExposed(&window) || (checked.count() == 0 && !checked.wait()))
            return result;
        if (window.ruleWarning()->isVisible())
            result.rules = window.ruleWarning()->text();
        QToolButton* warning = nullptr;
        for (QToolButton* button : window.findChild<QStatusBar*>()->findChildren<QToolButton*>()) {
            if (button->isVisible() && button != window.ruleWarning())
                warning = button;
        }
        if (!warning)
            return result;
        result.warning = warning->text();
        ModalAnswerer answerer({[&result](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            result.heading = box->text();
            result.list = box->detailedText();
            box->button(QMessageBox::Close)->click();
        }});
        QTest::mouseClick(warning, Qt::LeftButton);
        return result;
    }

    int m_files = 0;

private slots:
    void aLineThatDoesNotFitIsShownInTheStatusLine()
    {
        // 77 characters, as a site's wider address column can hold; the other address fits.
        const QString longAddress = QStringLiteral(
            "807113高雄市三民區建國二路一段一二三巷四五弄六七號八樓之九（國際貿易大樓東側入口右轉第三部"
            "電梯到達後左手邊最裡面那一間辦公室收件櫃台值班員代為簽收）");
        QCOMPARE(longAddress.size(), 77);
        const Shown preview = shown(labels({QStringLiteral("100台北市中正區重慶南路一段10號"), longAddress}));
        QCOMPARE(preview.warning, QStringLiteral("⚠ 1 處內容印不下"));
        QVERIFY2(preview.heading.contains(QStringLiteral("有 1 處內容")), qPrintable(preview.heading));
        const QString& list = preview.list;
        // The address, a role of the layout, is cut: the layout check says so beside it.
        QVERIFY2(preview.rules.contains(QStringLiteral(": fits: line 2 cut")), qPrintable(preview.rules));
        // The customer sorted after 100台北市 is the second label.
        QVERIFY2(list.startsWith(QStringLiteral("customer 2 (page 1): elements[1] (text): line 2 cut: \"")),
                 qPrintable(list));
        QVERIFY2(list.contains(QStringLiteral("簽收")), qPrintable(list));
    }

    void aBarcodeThatCannotBeMadeIsCounted()
    {
        // The parcel label's Code 128 cannot carry a customer number in Chinese.
        const Shown preview = shown(
            shipped(5, DataFile::customers({{QStringLiteral("C001"), QStringLiteral("條碼行")},
                                            {QStringLiteral("北區02"), QStringLiteral("中文編號行")}})));
        QCOMPARE(preview.warning, QStringLiteral("⚠ 1 處內容印不下"));
        const QString& list = preview.list;
        QVERIFY2(list.startsWith(QStringLiteral("customer 2 (page 2): elements[")), qPrintable(list));
        QVERIFY2(list.contains(QStringLiteral("(barcode): no Code 128 barcode made of \"北區02\": ")),
                 qPrintable(list));
    }

    void textThatIsNotUtf8IsCountedOnceForItsFile()
    {
        // Names kept as blobs by a hand-made file, two of them with a byte that is no UTF-8.
        DataFile customers = DataFile::customers(
            {{QStringLiteral("C001")}, {QStringLiteral("C002")}, {QStringLiteral("C003")}});
        customers.kinds[1] = QStringLiteral("blob");
        customers.rows[0][1] = QByteArray("\xE7\x8E\x8B\xFF");         // 王 and a bad byte
        customers.rows[1][1] = QByteArray("\xE5\xA4\xA7\xE6\x98\x8E"); // 大明
        customers.rows[2][1] = QByteArray("\xC0\xAF");                 // no UTF-8 at all
        const Shown preview = shown(shipped(1, customers));
        QCOMPARE(preview.warning, QStringLiteral("⚠ 1 處內容印不下"));
        const QString& list = preview.list;
        QVERIFY2(list.contains(QStringLiteral(": 2 values are not UTF-8 text (the first in row 1, field "
                                              "\"CUST_NAME\")")),
                 qPrintable(list));
    }

    void everythingFittingShowsNoWarning()
    {
        const Shown preview = shown(labels({QStringLiteral("100台北市中正區重慶南路一段10號")}));
        QCOMPARE(preview.warning, QString());
        QCOMPARE(preview.rules, QString());
    }

    void closingWhileTheLayoutIsCompletedIsClean()
    {
        // Enough labels that sorting and checking them are still going on when it closes.
        QStringList addresses;
        for (int i = 0; i < 20000; ++i)
            addresses << QStringLiteral("%1台北市中正區重慶南路一段%2號").arg(100 + i * 37 % 900).arg(i);
        std::unique_ptr<Report> report = labels(addresses);
        QVERIFY(report);
        QCOMPARE(report->pageCount(), 834);
        QVERIFY(report->pagesLaidOut() < report->pageCount());
        auto* window = new PreviewWindow(std::move(report));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTest::keyClick(window->pageView(), Qt::Key_End);
        QTest::keyClick(window->pageView(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        delete window; // stops the layout's thread, which reads the report, before the report goes
    }
};

QTEST_MAIN(tst_PreviewLosses)
#include "tst_previewlosses.moc"
