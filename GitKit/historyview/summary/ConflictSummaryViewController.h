#pragma once

#include "GitCore/diff/DeltaType.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/ConflictSummaryReference.h"
#include "platform/BackgroundLoad.h"
#include "platform/Published.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

class CommitSummaryViewController;
class ConflictSummaryButton;
class ConflictSummaryView;
class RepositoryController;
class RepositoryDocument;

// One side of a conflicted file, as a box in the diff text: the side's name
// and commit in a commit card, how that side changed the file, and whether
// the user picked it. The pick is remembered per file in the repository
// document, so that a box rebuilt with the diff text shows it again. A click
// asks the owner (through `didChangeSelection`) to pick or unpick the side;
// the owner sets `selected`. In commit mode the box shows a plain commit and
// how it changed the file. The box finds its repository through its window.
// It posts no refresh and shows no alert: its owner does. Main thread.
class ConflictSummaryViewController : public QWidget {
 public:
  struct CommitAndRelativePath {
    Commit commit;
    QString relativePath;
  };
  struct ReferenceAndRelativePath {
    ConflictSummaryReference reference;
    QString relativePath;  // relative to the working tree
  };
  using DidChangeSelection = std::function<void(ConflictSummaryReference side, bool selected)>;

  explicit ConflictSummaryViewController(QWidget* parent = nullptr);
  ~ConflictSummaryViewController() override;

  ConflictSummaryView* backgroundView() const { return m_backgroundView; }
  ConflictSummaryButton* selectionButton() const { return m_selectionButton; }
  CommitSummaryViewController* commitSummaryViewController() const { return m_commitSummary; }

  // The fill while not picked; shown from the next appearance update.
  QColor backgroundColour() const { return m_backgroundColour; }
  void setBackgroundColour(const QColor& colour) { m_backgroundColour = colour; }
  bool isDraggingEnabled() const { return m_isDraggingEnabled; }
  void setDraggingEnabled(bool enabled) { m_isDraggingEnabled = enabled; }
  const DidChangeSelection& didChangeSelection() const { return m_didChangeSelection; }
  void setDidChangeSelection(DidChangeSelection handler) { m_didChangeSelection = std::move(handler); }

  // Side mode wins when both are set; every change refills the box.
  const std::optional<CommitAndRelativePath>& commitAndRelativePath() const {
    return m_commitAndRelativePath;
  }
  void setCommitAndRelativePath(std::optional<CommitAndRelativePath> value);
  const std::optional<ReferenceAndRelativePath>& referenceAndRelativePath() const {
    return m_referenceAndRelativePath;
  }
  void setReferenceAndRelativePath(std::optional<ReferenceAndRelativePath> value);

  // How this side changed the file. Read while unknown, it refills the box
  // first (in commit mode it stays unknown until the change is read).
  std::optional<DeltaType> deltaType();
  void setDeltaType(std::optional<DeltaType> type) { m_deltaType = type; }

  bool selected() const { return m_selected.value(); }
  // Also an unchanged value is stored in the document again.
  void setSelected(bool selected);
  platform::Publisher<bool> selectedPublisher() const { return m_selected.publisher(); }

  // Refills the box from its fields.
  void updateSummary();
  void updateFromReference();
  void updateSelectionAppearance();
  // What a click does: asks the owner for the opposite of `selected`.
  void requestSelectionToggle();
  // Keeps this side's version of the file in the working tree and the
  // index. Throws what the repository operation throws; nothing without a
  // side or a repository.
  void resolveConflict();

 private:
  std::shared_ptr<RepositoryController> findRepositoryController() const;
  std::shared_ptr<RepositoryDocument> findDocument() const;
  void updateFromCommit();
  void showChangeType(std::optional<DeltaType> type, bool setLabel);
  void storeSelectionInDocument();

  ConflictSummaryView* m_backgroundView;
  QWidget* m_containerView;
  CommitSummaryViewController* m_commitSummary;
  ConflictSummaryButton* m_selectionButton;
  QColor m_backgroundColour;
  bool m_isDraggingEnabled = true;
  std::optional<DeltaType> m_deltaType;
  DidChangeSelection m_didChangeSelection;
  std::optional<CommitAndRelativePath> m_commitAndRelativePath;
  std::optional<ReferenceAndRelativePath> m_referenceAndRelativePath;
  platform::Published<bool> m_selected{false};
  // The commit-mode change type; a newer update cancels an older one.
  platform::BackgroundLoad m_deltaTypeLoad{this};
};

}  // namespace vantry
