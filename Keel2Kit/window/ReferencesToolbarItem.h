#pragma once

#include "platform/Subscription.h"
#include "platform/Throttle.h"

#include <QPointer>
#include <QString>
#include <QWidgetAction>

#include <array>
#include <memory>

namespace vantry {

class Keel2BaseRepoWindowController;
class ReferenceControl;

// The repository toolbar's "references" item: the branch and tag pop-up of
// the window's history list. Once the window has its document it keeps the
// pop-up's menu current with the commit search's results, the references
// and the conflict state, rebuilding it at most once per 50 ms while they
// change in bursts. The window controller is held weakly. Main thread only.
class ReferencesToolbarItem : public QWidgetAction {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kUpdateInterval{50};

  ReferencesToolbarItem(const QString& identifier, Keel2BaseRepoWindowController* windowController,
                        QObject* parent = nullptr);
  ~ReferencesToolbarItem() override;

  const QString& identifier() const { return m_identifier; }
  ReferenceControl* referenceControl() const;

  // Starts following the four sources the first time the window
  // controller has a repository document with references and a conflict
  // state, and fills the pop-up then; later calls change nothing.
  void validate();
  bool isFollowingUpdates() const { return m_updateSink != nullptr; }

 private:
  // The latest of the four sources, throttled; what arrives only triggers
  // a rebuild from the state current then.
  struct UpdateSink {
    explicit UpdateSink(platform::Throttle<int>::Output output)
        : throttle(kUpdateInterval, true, std::move(output)) {}
    platform::Throttle<int> throttle;
    std::array<bool, 4> received{};
    std::array<platform::Subscription, 4> subscriptions;
  };

  void sourceDidChange(std::size_t source);

  QString m_identifier;
  QPointer<Keel2BaseRepoWindowController> m_windowController;
  std::unique_ptr<UpdateSink> m_updateSink;
};

}  // namespace vantry
