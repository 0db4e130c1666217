#pragma once

#include "platform/Subscription.h"

#include <QPointer>
#include <QString>
#include <QWidgetAction>

#include <optional>

namespace vantry {

class Keel2BaseRepoWindowController;
class TrackingSegmentedControl;

// The repository toolbar's "nav" item. While one changeset (or none, or
// more than two) is selected it offers "Compare with previous version";
// once two are selected it turns into the previous and next change arrows
// of their comparison, with their Option variants. Both controls act on the
// window controller, which is held weakly: without it they do nothing.
// Main thread only.
class NavToolbarItem : public QWidgetAction {
  Q_OBJECT

 public:
  static constexpr int kSegmentWidth = 34;  // px

  NavToolbarItem(const QString& identifier, Keel2BaseRepoWindowController* windowController,
                 QObject* parent = nullptr);
  ~NavToolbarItem() override;

  const QString& identifier() const { return m_identifier; }
  Keel2BaseRepoWindowController* windowController() const;

  TrackingSegmentedControl* diffControl() const { return m_diffControl; }
  TrackingSegmentedControl* changesetControl() const { return m_changesetControl; }
  // The control the item shows now.
  TrackingSegmentedControl* shownControl() const;

  // Follows the selected changesets of the window's repository document
  // anew (the current selection at once); follows nothing while the window
  // controller, its repository controller or its document is missing.
  void validate();
  bool isFollowingSelection() const { return m_cancellable.has_value(); }

 private:
  void showControlFor(std::size_t selectedCount);

  QString m_identifier;
  QPointer<Keel2BaseRepoWindowController> m_windowController;
  std::optional<platform::Subscription> m_cancellable;
  TrackingSegmentedControl* m_diffControl = nullptr;
  TrackingSegmentedControl* m_changesetControl = nullptr;
};

}  // namespace vantry
