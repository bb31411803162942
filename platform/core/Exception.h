#pragma once

#include <QString>

#include <exception>

namespace kovrin {

/// A failure whose message is meant for the operator, as the program's message boxes show it.
///
/// Each class names itself (className()) and remembers the code that raised it, because the
/// start-up failure box reports both.
class Exception : public std::exception
{
public:
    explicit Exception(QString message);

    const QString& message() const { return m_message; }
    virtual const char* className() const { return "Exception"; }
    const char* what() const noexcept override { return m_utf8.constData(); }

    /// Address of the code that constructed this exception.
    const void* raisedAt() const { return m_raisedAt; }

private:
    QString m_message;
    QByteArray m_utf8;
    const void* m_raisedAt;
};

} // namespace kovrin

/// Declares an exception class that only differs from its base by its name.
#define KOVRIN_DECLARE_EXCEPTION(Name, Base)                                                                 \
    class Name : public Base                                                                                 \
    {                                                                                                        \
        using Inherited = Base;                                                                              \
                                                                                                             \
    public:                                                                                                  \
        using Inherited::Inherited;                                                                          \
        const char* className() const override { return #Name; }                                             \
    }

namespace kovrin {
/// A value that does not convert to the kind asked for.
KOVRIN_DECLARE_EXCEPTION(EConvertError, Exception);
/// An index outside a list.
KOVRIN_DECLARE_EXCEPTION(EListError, Exception);
/// A file that cannot be created, opened, read or written.
KOVRIN_DECLARE_EXCEPTION(EFileError, Exception);
} // namespace kovrin
