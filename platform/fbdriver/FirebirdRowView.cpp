/*
 * Turns the raw bytes of one fetched row into C++ values on demand. The accessors find their
 * column through the bounds-checked at(), look at its null indicator and read the value from its
 * offset in the buffer. toText chooses by column kind and hands the work to bytes, integer and the
 * date and time helpers. The view owns neither the buffer nor the column list nor the blob texts,
 * so these must outlive it, and what bytes returns is valid only while they stay unchanged.
 */
#include "FirebirdRowView.h"

#include <firebird/Interface.h>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace fbdriver {

using dbx::driver::ColumnKind;
using dbx::driver::DriverError;

namespace {

// memcpy makes the read valid at any alignment and within the aliasing rules, which a cast pointer
// into a byte buffer would not.
template <typename T> T load(const unsigned char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

[[noreturn]] void wrongKind(int column, const char* wanted)
{
    throw DriverError(DriverError::Source::Driver,
                      "Column " + std::to_string(column) + " cannot be read as " + wanted);
}

// Works on the digits alone, so no precision is lost to floating point. With -5 and scale 2, "5"
// is padded to "005", the point makes it "0.05" and the sign "-0.05".
std::string fixedText(std::int64_t unscaled, int scale)
{
    // The magnitude as unsigned, so that the smallest BIGINT has one too.
    const bool negative = unscaled < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(unscaled) : unscaled;
    std::string digits = std::to_string(magnitude);
    if (scale > 0) {
        if (digits.size() <= static_cast<std::size_t>(scale))
            digits.insert(0, scale + 1 - digits.size(), '0');
        digits.insert(digits.size() - scale, 1, '.');
    }
    return negative ? '-' + digits : digits;
}

// Without a precision, to_chars writes the shortest text that reads back as the same value. A
// float must come in as a float: 0.1f gives "0.1", but widened to double it would show many more
// digits.
template <typename T> std::string shortestText(T value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

} // namespace

const FetchColumn& FirebirdRowView::at(int column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= m_columns.size())
        throw DriverError(DriverError::Source::Driver,
                          "Column index " + std::to_string(column) + " out of range");
    return m_columns[column];
}

bool FirebirdRowView::isNull(int column) const
{
    return load<short>(m_buffer + at(column).nullOffset) != 0;
}

// A NULL and an empty string both come back as an empty view; only isNull tells them apart.
std::string_view FirebirdRowView::bytes(int column) const
{
    const FetchColumn& c = at(column);
    if (load<short>(m_buffer + c.nullOffset) != 0)
        return {};
    // The blob texts are indexed by column number, so the vector must reach at least as far as the
    // last column read this way.
    if (c.viaBlob)
        return m_blobTexts[column];
    const auto* value = reinterpret_cast<const char*>(m_buffer + c.offset);
    switch (c.type) {
    case SQL_VARYING:
        // The value starts with a two-byte length; only that many of the bytes after it belong to
        // the text.
        return {value + sizeof(std::uint16_t), load<std::uint16_t>(m_buffer + c.offset)};
    case SQL_TEXT: {
        std::string_view text(value, c.length);
        if (m_trimChar) {
            // CHAR values are padded with spaces: "ab  " has its last other character at 1 and
            // keeps 2 characters. A value of spaces alone finds none and becomes empty.
            const auto end = text.find_last_not_of(' ');
            text = text.substr(0, end == std::string_view::npos ? 0 : end + 1);
        }
        return text;
    }
    default:
        wrongKind(column, "text");
    }
}

// Gives the stored number without its scale and without a null check: 12.34 in a column of scale 2
// comes back as 1234. The caller tests for NULL first and applies the scale.
std::int64_t FirebirdRowView::integer(const FetchColumn& c) const
{
    const unsigned char* value = m_buffer + c.offset;
    switch (c.type) {
    case SQL_SHORT:
        return load<std::int16_t>(value);
    case SQL_LONG:
        return load<std::int32_t>(value);
    case SQL_INT64:
        return load<std::int64_t>(value);
    default:
        return 0;
    }
}

double FirebirdRowView::toDouble(int column) const
{
    const FetchColumn& c = at(column);
    if (load<short>(m_buffer + c.nullOffset) != 0)
        return 0;
    switch (c.kind) {
    case ColumnKind::Float:
        return c.type == SQL_FLOAT ? load<float>(m_buffer + c.offset) : load<double>(m_buffer + c.offset);
    case ColumnKind::Integer:
    case ColumnKind::BigInt:
        return static_cast<double>(integer(c));
    case ColumnKind::Fixed: {
        double divisor = 1;
        for (int i = 0; i < c.scale; ++i)
            divisor *= 10;
        // One division by an exact power of ten: 1234 with scale 2 is divided by 100 and gives
        // 12.34.
        return static_cast<double>(integer(c)) / divisor;
    }
    default:
        wrongKind(column, "a number");
    }
}

std::int64_t FirebirdRowView::toInt64(int column) const
{
    const FetchColumn& c = at(column);
    if (c.kind != ColumnKind::Integer && c.kind != ColumnKind::BigInt && c.kind != ColumnKind::Fixed)
        wrongKind(column, "an integer");
    return load<short>(m_buffer + c.nullOffset) != 0 ? 0 : integer(c);
}

std::string FirebirdRowView::dateText(const unsigned char* value) const
{
    unsigned year = 0, month = 0, day = 0;
    m_util->decodeDate(load<ISC_DATE>(value), &year, &month, &day);
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, month, day);
    return text;
}

std::string FirebirdRowView::timeText(const unsigned char* value) const
{
    unsigned hours = 0, minutes = 0, seconds = 0, fractions = 0;
    m_util->decodeTime(load<ISC_TIME>(value), &hours, &minutes, &seconds, &fractions);
    char text[24];
    int length = std::snprintf(text, sizeof text, "%02u:%02u:%02u", hours, minutes, seconds);
    if (fractions != 0) {
        // Ten-thousandths of a second, shown without trailing zeros.
        length += std::snprintf(text + length, sizeof text - length, ".%04u", fractions);
        // The loop needs no lower bound, because fractions is not zero and so one digit stops it:
        // 2500 is written as ".2500" and cut to ".25".
        while (text[length - 1] == '0')
            --length;
    }
    return std::string(text, length);
}

std::string FirebirdRowView::toText(int column) const
{
    const FetchColumn& c = at(column);
    // Because NULL is handled first, a column of an unsupported type throws only once a row holds
    // a value in it.
    if (load<short>(m_buffer + c.nullOffset) != 0)
        return {};
    const unsigned char* value = m_buffer + c.offset;
    switch (c.kind) {
    case ColumnKind::Text:
    case ColumnKind::FixedText:
    case ColumnKind::Memo:
    case ColumnKind::Blob:
        return std::string(bytes(column));
    case ColumnKind::Integer:
    case ColumnKind::BigInt:
        return std::to_string(integer(c));
    case ColumnKind::Fixed:
        return fixedText(integer(c), c.scale);
    case ColumnKind::Float:
        return c.type == SQL_FLOAT ? shortestText(load<float>(value)) : shortestText(load<double>(value));
    case ColumnKind::Date:
        return dateText(value);
    case ColumnKind::Time:
        return timeText(value);
    case ColumnKind::Timestamp:
        // A timestamp is stored as a date followed directly by a time.
        return dateText(value) + ' ' + timeText(value + sizeof(ISC_DATE));
    case ColumnKind::Boolean:
        return *value ? "True" : "False";
    case ColumnKind::Other:
        break;
    }
    throw DriverError(DriverError::Source::Driver, "Column " + std::to_string(column) + " has SQL type " +
                                                       std::to_string(c.type) +
                                                       ", which this driver does not support");
}

} // namespace fbdriver
