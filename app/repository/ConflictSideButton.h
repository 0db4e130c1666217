#pragma once

#include "GitCore/diff/DeltaType.h"
#include "app/repository/ConflictedFileSelectionState.h"

#include <QAbstractButton>
#include <QColor>

#include <memory>
#include <optional>

class QShortcut;

namespace vantry {

class ConflictListModel;

// One of the two large toggles with which a side of a conflicted file is
// chosen: it names its side, says what that side did to the file, and shows
// the choice as a filled rounded card. Pressing it (or its arrow key, in
// the active row: left for ours, right for theirs) gives the conflict list
// the keyboard focus and toggles the side through the list model. Main
// thread.
class ConflictSideButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class ConflictSide { ours, theirs };
  // How the card is filled.
  enum class Fill { none, accent, tertiary };

  static constexpr int kWidth = 160;
  static constexpr double kCornerRadius = 16;

  // `listModel` may be null: the button then toggles its own copy of the
  // record.
  ConflictSideButton(ConflictSide side, std::shared_ptr<ConflictListModel> listModel,
                     ConflictedFileSelectionState record, QWidget* parent = nullptr);

  static QString rawValue(ConflictSide side);
  // Exactly "ours" or "theirs".
  static std::optional<ConflictSide> sideFromRawValue(const QString& raw);
  static QString sideTypeText(DeltaType type);
  // Added blue, deleted pink, any other the secondary label colour.
  static QColor sideTypeColour(DeltaType type);

  ConflictSide side() const { return m_side; }
  const ConflictedFileSelectionState& record() const { return m_record; }
  // What the row hands down on every change.
  void setState(const ConflictedFileSelectionState& record, bool conflictListHasFocus, bool isRowActive);
  bool isSideSelected() const;
  DeltaType sideStatus() const;
  bool isRowActive() const { return m_isRowActive; }
  Fill fill() const;
  // The press action.
  void toggleSelection();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont sideFont() const;
  void paintCard(QPainter& painter) const;
  void paintLabel(QPainter& painter) const;

  ConflictSide m_side;
  std::weak_ptr<ConflictListModel> m_listModel;
  ConflictedFileSelectionState m_record;
  bool m_conflictListHasFocus = false;
  bool m_isRowActive = false;
  QShortcut* m_shortcut;
};

}  // namespace vantry
