#include "DataFile.h"
#include "ModalAnswerer.h"
#include "quorrel/preview/PreviewWindow.h"
#include "quorrel/preview/RuleWarning.h"

#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using quorrel::PreviewWindow;
using quorrel::Report;

/// The preview tells the operator of lines that the print leaves out or cuts.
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
        DataFile customers = DataFile::customers(rows);
        customers.names << QStringLiteral("FREI_ADD");
        for (QVariantList& row : customers.rows)
            row << QVariant();
        Report::Sources sources;
        sources.templatePath = QStringLiteral(KOVRIN_PROGRAM_DIR "/rtm/Kovrin1.rtm");
        sources.dataPath = m_dir.filePath(QStringLiteral("temp%1.cds").arg(addresses.size()));
        if (!customers.write(sources.dataPath))
            return nullptr;
        return Report::open(sources);
    }

private slots:
    void aLineThatDoesNotFitIsShownInTheStatusLine()
    {
        // 77 characters, as a site's wider address column can hold; the other address fits.
        const QString longAddress = QStringLiteral(
            "807113高雄市三民區建國二路一段一二三巷四五弄六七號八樓之九（國際貿易大樓東側入口右轉第三部"
            "電梯到達後左手邊最裡面那一間辦公室收件櫃台值班員代為簽收）");
        QCOMPARE(longAddress.size(), 77);
        std::unique_ptr<Report> report =
            labels({QStringLiteral("100台北市中正區重慶南路一段10號"), longAddress});
        QVERIFY(report);
        PreviewWindow window(std::move(report));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QToolButton* warning = nullptr;
        for (QToolButton* button : window.findChild<QStatusBar*>()->findChildren<QToolButton*>()) {
            if (button->isVisible() && button != window.ruleWarning())
                warning = button;
        }
        QVERIFY(warning);
        QCOMPARE(warning->text(), QStringLiteral("⚠ 1 處內容印不下"));
        // The address, a role of the layout, is cut: the layout check says so beside it.
        QVERIFY(window.ruleWarning()->isVisible());
        QVERIFY2(window.ruleWarning()->text().contains(QStringLiteral(": fits: line 2 cut")),
                 qPrintable(window.ruleWarning()->text()));

        QString list;
        ModalAnswerer answerer({[&list](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            list = box->detailedText();
            box->button(QMessageBox::Close)->click();
        }});
        QTest::mouseClick(warning, Qt::LeftButton);
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY2(answerer.seen().front().text.contains(QStringLiteral("有 1 處內容")),
                 qPrintable(answerer.seen().front().text));
        // The customer sorted after 100台北市 is the second label.
        QVERIFY2(list.startsWith(QStringLiteral("customer 2 (page 1): elements[1] (text): line 2 cut: \"")),
                 qPrintable(list));
        QVERIFY2(list.contains(QStringLiteral("簽收")), qPrintable(list));
    }

    void everythingFittingShowsNoWarning()
    {
        std::unique_ptr<Report> report = labels({QStringLiteral("100台北市中正區重慶南路一段10號")});
        QVERIFY(report);
        PreviewWindow window(std::move(report));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (QToolButton* button : window.findChild<QStatusBar*>()->findChildren<QToolButton*>())
            QVERIFY(!button->isVisible());
    }
};

QTEST_MAIN(tst_PreviewLosses)
#include "tst_previewlosses.moc"
