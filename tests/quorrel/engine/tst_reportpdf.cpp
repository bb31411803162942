#include "DataFile.h"
#include "PdfText.h"

#include "quorrel/engine/PdfExport.h"
#include "quorrel/engine/Report.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using quorrel::Report;

class tst_ReportPdf : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(content);
        return path;
    }
    PdfText render(const Report& report, const quorrel::PdfExportOptions& options = {})
    {
        const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
        if (!quorrel::exportPdf(report, pdf, options))
            return {};
        return PdfText::read(pdf);
    }

private slots:
    void explore()
    {
        const QString tpl = write(QStringLiteral("t.rtm"), R"json({"kind":"page","page":{"width":150,"height":100},
          "elements":[{"kind":"text","x":20,"y":30,"width":100,"height":10,"text":"${customer.CUST_NAME} 一段","font":{"size":12}},
                      {"kind":"text","x":20,"y":50,"width":100,"height":20,"text":"ABC","font":{"size":24, "family":"AR PL UMing TW"}}]})json");
        QVERIFY(DataFile::customers({{QStringLiteral("1"), QStringLiteral("王小明")}}).write(m_dir.filePath(QStringLiteral("d.cds"))));
        auto report = Report::open({tpl, m_dir.filePath(QStringLiteral("d.cds")), QString(), QDate()});
        const PdfText text = render(*report);
        QVERIFY2(text.error.isEmpty(), qPrintable(text.error));
        for (const PdfWord& w : text.words)
            qDebug() << w.page << w.text << w.mm;
    }
};

QTEST_MAIN(tst_ReportPdf)
#include "tst_reportpdf.moc"
