/*
 * Composes the texts for reporting a failure. Each lookup first tries a dynamic_cast to the
 * program's own Exception, which carries a message, class name and raise address, and falls back
 * to what std::exception offers. The overload taking an exception gathers these parts and hands
 * them to the one that lays out the text.
 */
#include "shell/ExceptionText.h"

#include "core/CodeSite.h"
#include "core/Exception.h"

namespace kovrin {

QString ExceptionText::messageOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

QString ExceptionText::classNameOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return QString::fromLatin1(own->className());
    return QStringLiteral("Exception");
}

// "Failed" gains a full stop, while "Failed!" stays, since "!" (0x21) lies below "." (0x2E);
// "Sure?" becomes "Sure?.", as "?" is 0x3F.
QString ExceptionText::withFullStop(const QString& message)
{
    // Every character outside ASCII counts as greater: in Big5 its lead byte is at least 0x81.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString ExceptionText::lastChanceText(const QString& className, const QString& moduleName, quintptr address,
                                      const QString& message)
{
    const QString crlf = QStringLiteral("\r\n");
    // The low 32 bits as eight upper-case digits: 0x1a2b gives 00001A2B.
    const QString hexAddress = QStringLiteral("%1").arg(quint32(address), 8, 16, QLatin1Char('0')).toUpper();
    QString line2 = message;
    // Unlike withFullStop(), only a final "." counts here, so "Failed!" becomes "Failed!.".
    if (!line2.isEmpty() && !line2.endsWith(QLatin1Char('.')))
        line2 += QLatin1Char('.');
    return QStringLiteral("Exception %1 in module %2 at %3.").arg(className, moduleName, hexAddress) + crlf +
           line2 + crlf;
}

QString ExceptionText::lastChanceText(const std::exception& e)
{
    const auto* own = dynamic_cast<const Exception*>(&e);
    const CodeSite site = CodeSite::of(own ? own->raisedAt() : nullptr);
    return lastChanceText(classNameOf(e), site.moduleName, site.offset, messageOf(e));
}

} // namespace kovrin
