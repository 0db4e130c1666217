/*
 * Derives a file header's texts from one delta and an optional failure, working them out anew on
 * each call. Both setters store first and then emit `changed`, so a slot reads the new state. The
 * old name and old folder rest on `oldPath`, which rests on `changeType`, so a failure hides them
 * and the conflicts button.
 */
#include "GitKit/difftext/DeltaHeaderViewModel.h"

#include "platform/ui/Localized.h"

#include <QFileInfo>

namespace vantry {

DeltaHeaderViewModel::DeltaHeaderViewModel(QString repoPath, std::shared_ptr<const LiteDelta> delta,
                                           bool isHighlighted, QObject* parent)
    : QObject(parent),
      m_repoPath(std::move(repoPath)),
      m_delta(std::move(delta)),
      m_isHighlighted(isHighlighted) {}

void DeltaHeaderViewModel::setDelta(std::shared_ptr<const LiteDelta> delta,
                                    std::shared_ptr<const DiffFailure> failure) {
  m_delta = std::move(delta);
  m_failure = std::move(failure);
  Q_EMIT changed();
}

void DeltaHeaderViewModel::setHighlighted(bool highlighted) {
  m_isHighlighted = highlighted;
  // Emitted for an equal value too, so a slot that calls this unconditionally would recurse.
  Q_EMIT changed();
}

QString DeltaHeaderViewModel::path() const { return m_delta ? m_delta->displayPath() : QString(); }

QString DeltaHeaderViewModel::filePath() const {
  const QString shown = path();
  if (shown.isEmpty()) return m_repoPath;
  QString folder = m_repoPath;
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder + QLatin1Char('/') + shown;
}

QString DeltaHeaderViewModel::fileName() const {
  // `QFileInfo` gives an empty name for a path ending in a slash, so `/w/lib/` is cut to `/w/lib`
  // and yields `lib`. Without a delta this names the repository folder.
  QString file = filePath();
  while (file.size() > 1 && file.endsWith(QLatin1Char('/'))) file.chop(1);
  return QFileInfo(file).fileName();
}

namespace {

QString foldersOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : path.left(slash);
}

QString folderText(const QString& folders) {
  return folders.isEmpty() ? platform::ui::L("diff.header.root-path", "(Root Path)") : folders;
}

}  // namespace

QString DeltaHeaderViewModel::directoryText() const { return folderText(foldersOf(path())); }

std::optional<QString> DeltaHeaderViewModel::oldDirectoryText() const {
  const std::optional<QString> old = oldPath();
  if (!old) return std::nullopt;
  const QString folders = foldersOf(*old);
  // A rename from `src/a.c` to `src/b.c` stops here; one from `src/a.c` to `lib/a.c` gives `src`.
  if (folders == foldersOf(path())) return std::nullopt;
  return folderText(folders);
}

std::optional<DeltaType> DeltaHeaderViewModel::changeType() const {
  if (!m_delta) return std::nullopt;
  if (m_failure) return DeltaType::unreadable;
  return m_delta->type;
}

bool DeltaHeaderViewModel::showsConflictsButton() const { return changeType() == DeltaType::conflicted; }

std::optional<QString> DeltaHeaderViewModel::oldPath() const {
  const std::optional<DeltaType> type = changeType();
  if (type != DeltaType::renamed && type != DeltaType::copied) return std::nullopt;
  // `m_delta` is not null here: without a delta `changeType` is empty and the line above has
  // returned.
  if (!m_delta->oldFile || m_delta->oldFile->path.isEmpty()) return std::nullopt;
  return m_delta->oldFile->path;
}

std::optional<QString> DeltaHeaderViewModel::oldName() const {
  const std::optional<QString> old = oldPath();
  if (!old) return std::nullopt;
  return old->section(QLatin1Char('/'), -1);
}

}  // namespace vantry
