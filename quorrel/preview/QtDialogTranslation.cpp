/*
 * Puts Qt's own translation into the running application for as long as the object lives, and
 * takes it out again in the destructor.
 */
#include "quorrel/preview/QtDialogTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quorrel {

QtDialogTranslation::QtDialogTranslation()
{
    auto translator = std::make_unique<QTranslator>();
    // A translator that fails to load or install is dropped here, so a non-null m_translator means
    // installed.
    if (translator->load(filePath()) && QCoreApplication::installTranslator(translator.get()))
        m_translator = std::move(translator);
}

QtDialogTranslation::~QtDialogTranslation()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

QString QtDialogTranslation::filePath()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_TW.qm");
}

} // namespace quorrel
