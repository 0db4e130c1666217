#pragma once

#include <QString>

// The commands that the application delegate, the last link of every chain,
// performs: items that reach them work from any window.
namespace vantry::app::applicationCommands {

inline const QString kNewDocument = QStringLiteral("newDocument");
inline const QString kOpenDocument = QStringLiteral("openDocument");
inline const QString kPerformClose = QStringLiteral("performClose");
inline const QString kInstallCommandLineTool = QStringLiteral("installCommandLineTool");
inline const QString kShowPreferences = QStringLiteral("showPreferences");
inline const QString kShowWelcome = QStringLiteral("showWelcome");
inline const QString kIncreaseFontSize = QStringLiteral("increaseFontSize");
inline const QString kDecreaseFontSize = QStringLiteral("decreaseFontSize");
inline const QString kShowAbout = QStringLiteral("showAbout");
inline const QString kGoToReleaseNotes = QStringLiteral("goToReleaseNotes");
inline const QString kSendFeedback = QStringLiteral("sendFeedback");
inline const QString kCheckForUpdates = QStringLiteral("checkForUpdates");
inline const QString kDeleteSearchIndexes = QStringLiteral("deleteSearchIndexes");
inline const QString kTerminate = QStringLiteral("terminate");

// Edits of the focus widget when it is a text view or a text field (a view
// that answers them itself, such as the diff text's copy, comes first).
inline const QString kUndo = QStringLiteral("undo");
inline const QString kRedo = QStringLiteral("redo");
inline const QString kCut = QStringLiteral("cut");
inline const QString kCopy = QStringLiteral("copy");
inline const QString kPaste = QStringLiteral("paste");
inline const QString kSelectAll = QStringLiteral("selectAll");
inline const QString kFind = QStringLiteral("performFindPanelAction");

}  // namespace vantry::app::applicationCommands
