#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace kovrin {

/// Conversion between Unicode text and Big5, the code page in which the customer data is
/// stored and in which text sizes are counted.
///
/// Decoding accepts every Big5 code the system's converter knows (vendor extensions included,
/// so nothing stored is lost on display); encoding produces only standard Big5, the set a
/// BIG_5 database accepts, and refuses anything else.
///
/// The tables come from the system's converter (iconv) at first use; where it has no Big5, that
/// use and every later one throws kovrin::Exception saying so.
class Big5Codec
{
public:
    /// Throws kovrin::Exception when the system cannot convert Big5, so that a program can
    /// refuse to start rather than show and write customer texts it cannot convert.
    static void requireConverter();

    static QString decode(QByteArrayView bytes);

    /// The Big5 bytes of text, or nothing when a character has no standard Big5 code.
    static std::optional<QByteArray> encode(QStringView text);

    /// The first character of text that standard Big5 cannot hold, or a null QString.
    static QString firstUnencodable(QStringView text);

    /// The longest prefix of bytes of at most maxBytes that does not split a double-byte character.
    static qsizetype wholeCharPrefix(QByteArrayView bytes, qsizetype maxBytes);

    /// How much of text (in UTF-16 units) fits maxBytes of Big5: one byte for ASCII, two for
    /// every other character; a character is never split. text fits whole when the result is
    /// text.size().
    static qsizetype fittingLength(QStringView text, qsizetype maxBytes);

    static bool isLeadByte(uchar byte) { return byte >= 0x81 && byte <= 0xFE; }
};

} // namespace kovrin
