#pragma once

#include "app/repository/ConflictedFileSelectionState.h"

#include <QUrl>
#include <QWidget>

class QLabel;

namespace vantry {

class ConflictListSymbol;

// The header of one conflicted file's row: the file's icon, its name with a
// mark telling whether it is still conflicted (the conflict badge, never
// highlighted), or a red minus for a file resolved by deleting it, and the
// folder it lies in. It only reads the row's record, which the row hands it
// again on every change. Main thread.
class ConflictRowHeader : public QWidget {
  Q_OBJECT

 public:
  enum class Mark { conflict, deleted, none };

  static constexpr int kIconSize = 48;
  static constexpr double kNamePoints = 23;
  static constexpr double kMarkPoints = 20;

  ConflictRowHeader(QUrl repoURL, ConflictedFileSelectionState state, QWidget* parent = nullptr);

  const ConflictedFileSelectionState& state() const { return m_state; }
  void setState(const ConflictedFileSelectionState& state);

  // The last component of the file's path; "/" separates components.
  static QString fileName(const QUrl& repoURL, const QString& relativePath);
  // The components before the last, joined by "/"; empty at the top.
  static QString folder(const QString& relativePath);
  static Mark markFor(const ConflictedFileSelectionState& state);

  Mark mark() const { return markFor(m_state); }
  QLabel* iconLabel() const { return m_icon; }
  QLabel* nameLabel() const { return m_name; }
  QLabel* folderLabel() const { return m_folder; }
  ConflictListSymbol* conflictMark() const { return m_conflictMark; }
  QLabel* deletedMark() const { return m_deletedMark; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();

  QUrl m_repoURL;
  ConflictedFileSelectionState m_state;
  QLabel* m_icon;
  QLabel* m_name;
  ConflictListSymbol* m_conflictMark;
  QLabel* m_deletedMark;
  QLabel* m_folder;
};

}  // namespace vantry
