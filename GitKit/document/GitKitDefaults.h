#pragma once

#include <QString>

namespace vantry::gitKitDefaults {

// Labels of the serial queues the module's types make for themselves, one
// queue per instance. The represented-deltas queue of the diff text
// controller is labelled after the diff text manager.
inline const QString kBlockIndexQueueLabel = QStringLiteral("com.quendar.GitKit.BlockIndex");
inline const QString kCommitDiffTextViewControllerQueueLabel =
    QStringLiteral("com.quendar.GitKit.CommitDiffTextViewController-serial");
inline const QString kDiffTextControllerQueueLabel =
    QStringLiteral("com.quendar.GitKit.DiffTextController-serial");
inline const QString kRepresentedDeltasQueueLabel =
    QStringLiteral("com.quendar.larkspan.DiffTextManager.representedDeltas-serial");
inline const QString kDiffTextViewQueueLabel = QStringLiteral("com.quendar.larkspan.DiffTextView-serial");
inline const QString kPathwardenClientQueueLabel =
    QStringLiteral("com.quendar.larkspan.Pathwarden-client-serial");

// Identifiers of the reusable rows and cells of the changed-files outline.
inline const QString kFileRowViewIdentifier = QStringLiteral("com.quendar.gitkit.filerowview");
inline const QString kFileCellViewIdentifier = QStringLiteral("com.quendar.gitkit.filecellview");
inline const QString kDirectoryCellViewIdentifier = QStringLiteral("com.quendar.gitkit.directorycellview");

// The heading of the state summary when a stash or patch was applied and
// left conflicts.
QString defaultStateSummary();

}  // namespace vantry::gitKitDefaults
