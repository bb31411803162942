#include "print/PreviewerLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <exception>

void PreviewerLibrary::Closer::operator()(void* handle) const
{
    dlclose(handle);
}

PreviewerLibrary::PreviewerLibrary(const QString& programFolder)
{
    const QString local = programFolder + fileName();
    // A name without a slash makes the system search its library paths, not the current folder.
    const QByteArray name =
        QFileInfo::exists(local) ? QFile::encodeName(local) : QFile::encodeName(fileName());
    m_handle.reset(dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL));
    if (m_handle)
        m_showPreview = reinterpret_cast<void (*)()>(dlsym(m_handle.get(), "ShowPreview"));
}

void PreviewerLibrary::showPreview() const
{
    if (!m_showPreview)
        return;
    // An exception thrown by the library may carry code or text of the library: its message is
    // copied into one of ours while the library is still loaded.
    try {
        m_showPreview();
    } catch (const kovrin::Exception& e) {
        throw kovrin::Exception(e.message());
    } catch (const std::exception& e) {
        throw kovrin::Exception(QString::fromUtf8(e.what()));
    } catch (...) {
        throw kovrin::Exception(QStringLiteral("The report previewer failed"));
    }
}
