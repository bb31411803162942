// A system whose character set converter has no Big5: this program's own iconv_open stands in
// for the C library's and refuses BIG5 (every other conversion goes to the C library's), so the
// codec meets exactly what such a system gives it.

#include "core/Big5Codec.h"
#include "core/Exception.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>

extern "C" void* iconv_open(const char* to, const char* from)
{
    if (std::strstr(to, "BIG5") || std::strstr(from, "BIG5")) {
        errno = EINVAL;
        return reinterpret_cast<void*>(-1);
    }
    using Open = void* (*)(const char*, const char*);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "iconv_open"));
    return next(to, from);
}

using kovrin::Big5Codec;

class TestBig5WithoutConverter : public QObject
{
    Q_OBJECT

private slots:
    void everyUseSaysTheConverterIsMissing_data()
    {
        QTest::addColumn<int>("use");
        QTest::newRow("start-up check") << 0;
        QTest::newRow("decode") << 1;
        QTest::newRow("encode") << 2;
        QTest::newRow("first unencodable") << 3;
    }
    void everyUseSaysTheConverterIsMissing()
    {
        QFETCH(int, use);
        // Every use, not only the first: empty tables would turn every text into U+FFFD.
        try {
            switch (use) {
            case 0:
                Big5Codec::requireConverter();
                break;
            case 1:
                Big5Codec::decode(QByteArray("\xAB\xC8"));
                break;
            case 2:
                Big5Codec::encode(QStringLiteral("客戶"));
                break;
            default:
                Big5Codec::firstUnencodable(QStringLiteral("客戶"));
                break;
            }
            QFAIL("the codec worked without a Big5 converter");
        } catch (const kovrin::Exception& e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot convert Big5 text: the system's character set "
                                                 "converter (iconv) has no BIG5 (%1)")
                                      .arg(QString::fromLocal8Bit(std::strerror(EINVAL))));
        }
    }
};

QTEST_GUILESS_MAIN(TestBig5WithoutConverter)
#include "tst_big5withoutconverter.moc"
