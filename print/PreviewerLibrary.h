#pragma once

#include "core/Exception.h"

#include <QString>

#include <memory>

/// The report previewer library, or its entry point, could not be loaded.
KOVRIN_DECLARE_EXCEPTION(EDLLLoadError, kovrin::Exception);

/// The report previewer library, loaded for one print and released when this goes away,
/// whatever happened in between.
class PreviewerLibrary
{
public:
    /// The library's file name.
    static QString fileName() { return QStringLiteral("libquorrel.so"); }

    /// Loads the library from programFolder (with its trailing separator) by its full path
    /// when it lies there, else by its bare name through the system's library search, which
    /// never looks in the current folder. isLoaded() tells whether it worked.
    explicit PreviewerLibrary(const QString& programFolder);

    bool isLoaded() const { return m_handle != nullptr; }
    /// Whether the library exports ShowPreview.
    bool hasShowPreview() const { return m_showPreview != nullptr; }
    /// Calls ShowPreview and returns when it does. Whatever it throws comes out as a
    /// kovrin::Exception with the same message, made before the library can go away.
    void showPreview() const;

private:
    struct Closer
    {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Closer> m_handle;
    void (*m_showPreview)() = nullptr;
};
