#pragma once

#include "app/repository/ConflictedFileSelectionState.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QShortcut;

namespace vantry {

class ConflictListModel;
class ConflictSideButton;

// The controls under the header of an unresolved conflict row: the two side
// buttons with arrows showing the choice, and the button that resolves the
// file with the chosen side or opens the merge tool. A file that cannot be
// merged and has no side chosen shows a hint in the button's place. In the
// active row Return presses the button once a side is chosen. Main thread.
class ConflictButtonBoard : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSpacing = 20;

  // `listModel` may be null: the main button then does nothing.
  ConflictButtonBoard(std::shared_ptr<ConflictListModel> listModel, ConflictedFileSelectionState record,
                      QWidget* parent = nullptr);

  static QString resolveButtonTitle(const ConflictedFileSelectionState& record);
  // A side is chosen, or the file can go to the merge tool.
  static bool isMainButtonUsable(const ConflictedFileSelectionState& record);

  const ConflictedFileSelectionState& record() const { return m_record; }
  // What the row hands down on every change.
  void setState(const ConflictedFileSelectionState& record, bool isRowActive);
  bool isRowActive() const { return m_isRowActive; }
  // The main button's action.
  void resolve();

  ConflictSideButton* sideButton(bool ours) const { return ours ? m_ours : m_theirs; }
  // Whether each arrow is in full colour.
  bool isArrowEmphasized(bool ours) const;
  QLabel* hint() const { return m_hint; }
  QPushButton* mainButton() const { return m_main; }
  bool returnResolves() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();

  std::weak_ptr<ConflictListModel> m_listModel;
  ConflictedFileSelectionState m_record;
  bool m_isRowActive = false;
  ConflictSideButton* m_ours;
  QLabel* m_leftArrow;
  QLabel* m_rightArrow;
  ConflictSideButton* m_theirs;
  QLabel* m_hint;
  QPushButton* m_main;
  QShortcut* m_return;
  QShortcut* m_enter;
};

}  // namespace vantry
