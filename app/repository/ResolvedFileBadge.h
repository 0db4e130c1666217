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
  enum class ResolvedState { ours, theirs, mergetool, usingMergetool };

  static constexpr int kSpacing = 16;

  // `action` may be empty: the button then does nothing.
  explicit ResolvedFileBadge(ResolvedState state, std::function<void()> action = {},
                             QWidget* parent = nullptr);

  // How a row shows its file: usingMergetool while unresolved with the merge
  // tool open; otherwise ours or theirs when only that side is chosen, and
  // mergetool for both sides or neither.
  static ResolvedState stateFor(const ConflictedFileSelectionState& row);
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
  QLabel* labelTextLabel() const { return m_text; }
  QPushButton* button() const { return m_button; }

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  void elideLabel();

  ResolvedState m_state;
  std::function<void()> m_action;
  QWidget* m_resolvedLabel;
  QLabel* m_check;
  QLabel* m_text;
  QPushButton* m_button;
};

}  // namespace vantry
