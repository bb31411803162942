/*
 * Adds lists of decimal texts one by one and compares the total as text, so the number of decimals
 * counts as well as the value. The first pair of functions covers what the sum accepts; the second
 * feeds it texts it must refuse and checks that the total stays as it was.
 */
#include "quorrel/engine/DecimalSum.h"

#include <QtTest>

using quorrel::DecimalSum;

/// Totals of decimal columns as the data file keeps them, exact to the last digit.
class tst_DecimalSum : public QObject
{
    Q_OBJECT

private slots:
    void addsExactly_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("total");
        QTest::newRow("money beyond a double's digits")
            << QStringList{QStringLiteral("12345678901234.5678"), QStringLiteral("0.0001"),
                           QStringLiteral("0.0001")}
            << QStringLiteral("12345678901234.5680");
        QTest::newRow("tenths that a double misses")
            << QStringList{QStringLiteral("0.1"), QStringLiteral("0.2")} << QStringLiteral("0.3");
        // The total keeps as many decimals as the value with the most: -12.50 has two and 2.5 has
        // one, so it reads -10.00.
        QTest::newRow("negative total")
            << QStringList{QStringLiteral("-12.50"), QStringLiteral("2.5")} << QStringLiteral("-10.00");
        QTest::newRow("nothing left")
            << QStringList{QStringLiteral("1"), QStringLiteral("-1.00")} << QStringLiteral("0.00");
        // Twenty-two digits are more than a 64-bit integer holds, and the carry runs through all
        // of them into a new one.
        QTest::newRow("carried past every digit")
            << QStringList{QStringLiteral("99999999999999999999.99"), QStringLiteral("+0.01")}
            << QStringLiteral("100000000000000000000.00");
        QTest::newRow("borrowed") << QStringList{QStringLiteral("-0.001"), QStringLiteral("0.0005")}
                                  << QStringLiteral("-0.0005");
        QTest::newRow("points at either end")
            << QStringList{QStringLiteral(".5"), QStringLiteral("5.")} << QStringLiteral("5.5");
        QTest::newRow("leading zeros")
            << QStringList{QStringLiteral("007"), QStringLiteral("0.50")} << QStringLiteral("7.50");
        // The loop over the values does not run, so this is the text of a fresh sum.
        QTest::newRow("nothing added") << QStringList{} << QStringLiteral("0");
    }

    void addsExactly()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, total);
        DecimalSum sum;
        for (const QString& value : std::as_const(values))
            QVERIFY2(sum.add(value), qPrintable(value));
        QCOMPARE(sum.text(), total);
    }

    void refusesWhatIsNoDecimal_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* text : {"", "-", ".", "+-1", "1e5", "1,000", "1.2.3", " 1", "１２", "abc"})
            QTest::newRow(*text ? text : "empty") << QString::fromUtf8(text);
    }

    void refusesWhatIsNoDecimal()
    {
        QFETCH(QString, text);
        DecimalSum sum;
        // A valid value goes first, so that a refused text that was added in part, such as the
        // start of "1.2.3", would change the total.
        QVERIFY(sum.add(QStringLiteral("1.5")));
        QVERIFY(!sum.add(text));
        QCOMPARE(sum.text(), QStringLiteral("1.5")); // nothing of it was added
    }
};

QTEST_APPLESS_MAIN(tst_DecimalSum)
#include "tst_decimalsum.moc"
