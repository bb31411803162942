#include "DataFile.h"

#include "exchange/ExchangeReader.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_ExchangeReader : public QObject
{
    Q_OBJECT
private slots:
    void placeholder() {}
};

QTEST_MAIN(tst_ExchangeReader)
#include "tst_exchangereader.moc"
