#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace vantry {

class ConflictedFileSelectionState;

// What a conflict row shows in place of its side buttons once the file is
// resolved, or while the merge tool has it open: a green label naming how
// the file was resolved, and one large button (revert the resolution, or go
// to the merge tool) that runs the row's action. Main thread.
class ResolvedFileBadge : public QWidget {
  Q_OBJECT

 public:
  enum class ResolvedState { ours, theirs, mergetool, usingMergetool, elsewhere };

  static constexpr int kSpacing = 16;

  // `action` may be empty: the button then does nothing.
  explicit ResolvedFileBadge(ResolvedState state, std::function<void()> action = {},
                             QWidget* parent = nullptr);

  // How a row shows its file: usingMergetool while unresolved with the merge
  // tool open; otherwise ours or theirs when only that side is chosen, and
  // mergetool for both sides or neither; elsewhere for a file resolved
  // outside the list.
  static ResolvedState stateFor(const ConflictedFileSelectionState& row);
  // The informative text of a revert's confirmation.
  static QString revertWarning(ResolvedState state);
  // The label's text; empty for usingMergetool, which shows no label.
  static QString labelText(ResolvedState state);
  static QString buttonTitle(ResolvedState state);
  static QString buttonSymbol(ResolvedState state);

  ResolvedState state() const { return m_state; }
  void setState(ResolvedState state);
  void setAction(std::function<void()> action) { m_action = std::move(action); }
  // What pressing the button does.
  void press();

  QWidget* resolvedLabel() const { return m_resolvedLabel; }
  // The label as it shows: the end of its text when the row is narrow.
  QString shownLabelText() const;
  QPushButton* button() const { return m_button; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();

  ResolvedState m_state;
  std::function<void()> m_action;
  QWidget* m_resolvedLabel;
  QLabel* m_check;
  class HeadTruncatingLabel;
  HeadTruncatingLabel* m_text;
  QPushButton* m_button;
};

}  // namespace vantry
