/*
 * Exercises the Big5 codec in both directions, its two length helpers and the exception class,
 * with no window or database involved. Most checks come in pairs: a slot ending in _data fills a
 * table, and Qt Test runs the slot of the same name once per row, reading the columns back by name
 * and type. The slots share no state, so their order does not matter.
 */
#include "core/Big5Codec.h"
#include "core/CodeSite.h"
#include "core/Exception.h"

#include <QtTest>

using kovrin::Big5Codec;

class TestCore : public QObject
{
    Q_OBJECT

private slots:
    void big5RoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("big5");
        QTest::newRow("ascii") << QStringLiteral("ABC 123") << QByteArray("ABC 123");
        QTest::newRow("hanzi") << QStringLiteral("客戶") << QByteArray("\xAB\xC8\xA4\xE1");
        QTest::newRow("mixed") << QStringLiteral("台北市100")
                               << QByteArray("\xA5\x78\xA5\x5F\xA5\xAB"
                                             "100");
        // The second byte of each of these characters is 0x5C, the ASCII backslash, so code that
        // looked at single bytes would mistake half a character for an escape.
        QTest::newRow("backslash trail")
            << QStringLiteral("許功蓋") << QByteArray("\xB3\x5C\xA5\x5C\xBB\x5C");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void big5RoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, big5);
        const auto encoded = Big5Codec::encode(text);
        // A failed QVERIFY returns from the slot, so the optional is never dereferenced while
        // empty.
        QVERIFY(encoded.has_value());
        QCOMPARE(*encoded, big5);
        QCOMPARE(Big5Codec::decode(big5), text);
    }

    void big5RefusesWhatStandardBig5CannotHold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("offending");
        QTest::newRow("simplified") << QStringLiteral("这里") << QStringLiteral("这");
        QTest::newRow("euro") << QStringLiteral("NT€") << QStringLiteral("€");
        QTest::newRow("eten extension") << QStringLiteral("碁") << QStringLiteral("碁");
        // The offending character is reported whole, both halves of its surrogate pair, not as a
        // lone UTF-16 unit.
        QTest::newRow("emoji") << QStringLiteral("ok😀") << QStringLiteral("😀");
    }
    void big5RefusesWhatStandardBig5CannotHold()
    {
        QFETCH(QString, text);
        QFETCH(QString, offending);
        QVERIFY(!Big5Codec::encode(text).has_value());
        QCOMPARE(Big5Codec::firstUnencodable(text), offending);
    }

    // Decoding is wider than encoding: F9D6 gives the very character that encode refuses above. A
    // lead byte with nothing after it becomes one U+FFFD, and the text before it is kept.
    void big5DecodesExtensionsAndMarksBrokenBytes()
    {
        QCOMPARE(Big5Codec::decode(QByteArray("\xF9\xD6")), QStringLiteral("碁"));
        QCOMPARE(Big5Codec::decode(QByteArray("A\xAB")), QStringLiteral("A\uFFFD"));
    }

    void wholeCharPrefixNeverSplitsACharacter_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("expected");
        const QByteArray kehu("\xAB\xC8\xA4\xE1"); // two double-byte characters
        QTest::newRow("fits") << kehu << 4 << 4;
        QTest::newRow("cut between") << kehu << 2 << 2;
        // Byte 2 is the lead byte of the second character, so a limit of 3 would keep half of it;
        // the prefix falls back to 2.
        QTest::newRow("cut inside") << kehu << 3 << 2;
        QTest::newRow("ascii then inside") << QByteArray("A\xAB\xC8") << 2 << 1;
        QTest::newRow("zero") << kehu << 0 << 0;
    }
    void wholeCharPrefixNeverSplitsACharacter()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, max);
        QFETCH(int, expected);
        QCOMPARE(Big5Codec::wholeCharPrefix(bytes, max), expected);
    }

    // The limit counts Big5 bytes but the result counts UTF-16 units: 客戶 needs 4 bytes and gives
    // 2.
    void fittingLengthCountsBig5BytesAndKeepsCharactersWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("expected");
        QTest::newRow("ascii fits") << QStringLiteral("ABC") << 3 << 3;
        QTest::newRow("ascii cut") << QStringLiteral("ABC") << 2 << 2;
        QTest::newRow("hanzi fit") << QStringLiteral("客戶") << 4 << 2;
        QTest::newRow("hanzi cut before the half") << QStringLiteral("客戶") << 3 << 1;
        QTest::newRow("mixed") << QStringLiteral("A客B") << 3 << 2;
        QTest::newRow("outside the basic plane kept whole") << QStringLiteral("A😀") << 2 << 1;
        // The emoji has no Big5 code yet counts as two bytes, one per UTF-16 unit: 1 + 2 = 3 fits,
        // while a limit of 2 leaves only the A.
        QTest::newRow("outside the basic plane fits") << QStringLiteral("A😀") << 3 << 3;
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("zero") << QStringLiteral("客") << 0 << 0;
    }
    void fittingLengthCountsBig5BytesAndKeepsCharactersWhole()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(int, expected);
        QCOMPARE(Big5Codec::fittingLength(text, max), expected);
    }

    void exceptionKnowsItsClassAndWhereItWasRaised()
    {
        try {
            throw kovrin::EConvertError(QStringLiteral("'x' is not a valid floating point value"));
        } catch (const kovrin::Exception& e) {
            QCOMPARE(e.className(), "EConvertError");
            QCOMPARE(e.message(), QStringLiteral("'x' is not a valid floating point value"));
            const auto site = kovrin::CodeSite::of(e.raisedAt());
            // The module name is that of the test program itself, so renaming the executable
            // breaks this check.
            QCOMPARE(site.moduleName, QStringLiteral("tst_core"));
            QVERIFY(site.offset != 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
