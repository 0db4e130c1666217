#pragma once

#include "GitCore/repository/SelectedSourceItem.h"
#include "Keel2Kit/window/ReferenceControlMenu.h"
#include "UtilityKit/menus/FilterPopUpButton.h"
#include "UtilityKit/menus/MenuFilterWindow.h"

#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class QGraphicsOpacityEffect;

namespace vantry {

class ChangesetContext;
class ReferenceMenuItem;

// The pop-up that shows, and switches, what the history list of a
// repository window lists. Its menu is rebuilt from the repository's
// reference state only when its owner asks (updateMenu()); the choice is
// read from and written to the window's changeset context. Main thread.
class ReferenceControl : public FilterPopUpButton {
  Q_OBJECT

 public:
  // Below this width (in pixels) the control fades out.
  static constexpr int kMinimumVisibleWidth = 40;

  explicit ReferenceControl(QWidget* parent = nullptr);
  ~ReferenceControl() override;

  // The repaint requests stay reachable beside the action below.
  using FilterPopUpButton::update;

  // Where the choice is read and written instead of the window's context;
  // none at creation. Held weakly.
  void setContextOverride(const std::shared_ptr<ChangesetContext>& context) { m_contextOverride = context; }
  // The override when set, else the context of the control's window; null
  // when neither gives one.
  ChangesetContext* context() const;

  // Asks for a rebuild from the current reference state, done on a later
  // turn of the main queue; returns at once. Dropped while the menu is open.
  void updateMenu();
  // The control's action: `sender` is the chosen entry, or anything else
  // (then the selected entry counts). Writes the choice into the context and
  // asks for a rebuild.
  void update(QObject* sender);

  // The entry to select now: the one equal to the context's choice, else
  // the one equal to the selected entry.
  QAction* itemToSelect() const override;

  // The menu's entries, separators included, in menu order.
  QList<QAction*> items() const { return unfilteredItems(); }
  double alphaValue() const;

 Q_SIGNALS:
  // A rebuild ended, its menu installed (also when a newer request
  // superseded it).
  void menuRebuilt();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class BadgeStyle;

  void setUp();
  ReferenceMenuInput menuInput() const;
  QList<QAction*> makeMenu();
  void apply(QList<QAction*> items, std::optional<SelectedSourceItem> previous,
             const std::shared_ptr<bool>& cancelled);
  std::optional<SelectedSourceItem> selectedChoice() const;
  void showSelected(QAction* item);
  // The tooltip: what a search of files does with the chosen reference.
  void showSearchNote();
  void updateAlpha();

  std::weak_ptr<ChangesetContext> m_contextOverride;
  // The flag of the rebuild in flight; a newer request sets it.
  std::shared_ptr<bool> m_updateCancelled;
  QGraphicsOpacityEffect* m_opacity;
};

}  // namespace vantry
