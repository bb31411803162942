#pragma once

#include <QString>

#include <memory>

class QTranslator;

namespace quorrel {

/// Qt's own dialogs (print, page settings, files, progress, the buttons of message boxes) in
/// Traditional Chinese while it lives, as the previewer's windows are; afterwards the
/// program's windows have their designed texts again. Without Qt's translation file the
/// dialogs stay in English and nothing else changes.
class QtDialogTranslation
{
public:
    QtDialogTranslation();
    ~QtDialogTranslation();
    QtDialogTranslation(const QtDialogTranslation&) = delete;
    QtDialogTranslation& operator=(const QtDialogTranslation&) = delete;

    bool isInstalled() const { return m_translator != nullptr; }
    /// The translation file looked for: qtbase_zh_TW.qm in Qt's translations folder.
    static QString filePath();

private:
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace quorrel
