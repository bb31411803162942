#include "LayoutFixtures.h"
#include "LayoutVariants.h"
#include "ModalAnswerer.h"
#include "quorrel/preview/PreviewWindow.h"
#include "quorrel/preview/RuleWarning.h"

#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using quorrel::PreviewWindow;
using quorrel::Report;

/// The preview warns of a layout that breaks the post's rules, as it opens and whenever the
/// template is saved, and prints all the same.
class tst_PreviewRules : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_data, m_store;

    static bool save(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_data = m_dir.filePath(QStringLiteral("temp.cds"));
        m_store = m_dir.filePath(QStringLiteral("temp2.cds"));
        QCOMPARE(LayoutFixtures::customers(21).write(m_data), QString());
        QCOMPARE(LayoutFixtures::store().write(m_store), QString());
    }

    void aBrokenRuleWarnsUntilTheEditIsUndone()
    {
        // The parcel label with its sender moved next to the recipient, as a site might edit it.
        const LayoutVariant variant = LayoutVariant::all().at(2);
        QCOMPARE(variant.rule, QStringLiteral("senderDistance"));
        QString failure;
        const QString path = variant.write(m_dir.path(), &failure);
        QVERIFY2(!path.isEmpty(), qPrintable(failure));
        QFile edited(path);
        QVERIFY(edited.open(QIODevice::ReadOnly));
        const QByteArray broken = edited.readAll();
        edited.close();
        QFile shipped(QStringLiteral(KOVRIN_PROGRAM_DIR "/rtm/Kovrin5.rtm"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        const QByteArray good = shipped.readAll();

        PreviewWindow window(Report::open({path, m_data, m_store, QDate()}));
        QSignalSpy measured(&window, &PreviewWindow::layoutCompleted);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The layout is checked behind the first page.
        QVERIFY(measured.count() == 1 || measured.wait(20000));
        quorrel::RuleWarning* warning = window.ruleWarning();
        QVERIFY(warning->isVisible());
        QVERIFY(window.findChild<QStatusBar*>()->isAncestorOf(warning));
        QVERIFY2(warning->text().startsWith(
                     QStringLiteral("⚠ 1 項不符郵局規定：elements[6] (text) sender: senderDistance")),
                 qPrintable(warning->text()));

        // A click lists every breach, with its figure and the customer.
        QString list;
        ModalAnswerer answerer({[&list](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            list = box->detailedText();
            box->button(QMessageBox::Close)->click();
        }});
        QTest::mouseClick(warning, Qt::LeftButton);
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY2(answerer.seen().front().text.contains(QStringLiteral("版面有 1 項不符郵局規定")),
                 qPrintable(answerer.seen().front().text));
        QVERIFY2(list.startsWith(QStringLiteral("elements[6] (text) sender: senderDistance: ")),
                 qPrintable(list));
        QVERIFY2(list.contains(QStringLiteral("needs at least 15 mm")), qPrintable(list));
        QVERIFY2(list.contains(QStringLiteral("customer 24 (page 24)")), qPrintable(list));

        // The site decides: the layout still prints, and the warning stays.
        const QString pdf = m_dir.filePath(QStringLiteral("broken.pdf"));
        QVERIFY(window.exportPdfTo(pdf));
        QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY(warning->isVisible());

        // The edit undone and saved: the warning goes; made again: it comes back.
        QVERIFY(save(path, good));
        QTRY_VERIFY_WITH_TIMEOUT(!warning->isVisible(), 10000);
        QVERIFY(save(path, broken));
        QTRY_VERIFY_WITH_TIMEOUT(warning->isVisible(), 10000);
        QVERIFY(warning->text().contains(QStringLiteral("senderDistance")));
    }

    void aLayoutKeepingTheRulesShowsNoWarning()
    {
        PreviewWindow window(
            Report::open({QStringLiteral(KOVRIN_PROGRAM_DIR "/rtm/Kovrin3.rtm"), m_data, m_store, QDate()}));
        QSignalSpy measured(&window, &PreviewWindow::layoutCompleted);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(measured.count() == 1 || measured.wait(20000));
        QVERIFY(!window.ruleWarning()->isVisible());
        QVERIFY(window.ruleWarning()->lines().isEmpty());
    }
};

QTEST_MAIN(tst_PreviewRules)
#include "tst_previewrules.moc"
