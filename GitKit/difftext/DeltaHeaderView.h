#pragma once

#include "GitCore/diff/DeltaType.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace vantry {

class ConflictShower;
class DeltaHeaderViewModel;
class MiddleElidedLabel;

// The body of a file header, laid out from its model and again whenever the
// model changes: the file's icon (48 points), then a column of the title
// line (name, change-type symbol, conflicts button, old name) over the
// folder line, centred against the icon; an accessory the owner may place
// at the trailing end. Names too long for the width lose their middle, the
// old name before the new one. Main thread.
class DeltaHeaderView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIconSize = 48;

  // The widget of the symbol of a change type, made by the repository
  // layer's change-type image and shared with the model's highlight. It is
  // made anew when the change type changes. None registered: no symbol.
  using ChangeTypeSymbolFactory = std::function<QWidget*(DeltaType type, DeltaHeaderViewModel& model)>;
  static void setChangeTypeSymbolFactory(ChangeTypeSymbolFactory factory);

  // `conflictShower` (not owned; may be null) takes the conflicts button.
  DeltaHeaderView(DeltaHeaderViewModel& model, ConflictShower* conflictShower, QWidget* parent = nullptr);

  // Controls at the trailing end (owned by the header from now on), or none
  // to remove them.
  void setAccessoryView(QWidget* accessory);
  QWidget* accessoryView() const { return m_accessory; }

  // The parts, for the owner and for tests.
  QLabel* iconView() const { return m_icon; }
  MiddleElidedLabel* titleLabel() const { return m_title; }
  MiddleElidedLabel* directoryLabel() const { return m_directory; }
  MiddleElidedLabel* oldNameLabel() const { return m_oldName; }
  QToolButton* conflictsButton() const { return m_conflicts; }
  QWidget* changeTypeSymbol() const { return m_symbol; }

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();
  void fitOldName();
  void applyColours();
  void showConflicts();

  DeltaHeaderViewModel& m_model;
  ConflictShower* m_conflictShower;
  QHBoxLayout* m_row;
  QHBoxLayout* m_titleLine;
  QLabel* m_icon;
  MiddleElidedLabel* m_title;
  MiddleElidedLabel* m_directory;
  MiddleElidedLabel* m_oldName;
  QToolButton* m_conflicts;
  QPointer<QWidget> m_symbol;
  std::optional<DeltaType> m_symbolType;
  bool m_symbolShowsFailure = false;  // its tooltip is the failure's
  QPointer<QWidget> m_accessory;
};

}  // namespace vantry
