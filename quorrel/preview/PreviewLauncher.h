#pragma once

#include <QString>

class QWidget;

namespace quorrel {

/// One preview as the program asks for it: reads rpttemp.ini in the exchange folder of the
/// library's folder (exchange::ExchangeFolder, the rule the program writes it by), opens
/// the report, shows the preview window modally and returns when it is closed. Every failure
/// is shown in a message box of its own; nothing is thrown.
class PreviewLauncher
{
public:
    static void run(const QString& libraryFolder) noexcept;

    /// The caption of the previewer's message boxes.
    static QString caption();
    static void showError(QWidget* parent, const QString& message) noexcept;
};

} // namespace quorrel
