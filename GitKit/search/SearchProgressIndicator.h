#pragma once

#include "platform/Subscription.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QTimer;

namespace vantry {

class SearchClient;

// A small spinner beside the search field that fades in while its client's
// search runs and fades out when it ends; an answer that changes during a
// fade turns the fade round. It follows the client's
// "com.quendar.GitKit.searchProgressDidChange". Main thread only.
class SearchProgressIndicator final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFadeDurationMs = 1000;
  static constexpr int kSide = 16;

  explicit SearchProgressIndicator(QWidget* parent = nullptr);

  std::shared_ptr<SearchClient> searchClient() const { return m_client.lock(); }
  // Placing it in the window of `client` (a client found once stays) and
  // following that client's progress from then on; none: nothing to follow.
  void attach(const std::shared_ptr<SearchClient>& client);
  // Brings the visibility in line with the progress, fading; the action of
  // every progress notification.
  void updateVisibility();

  // Absent: no fade runs; true: fading out; false: fading in.
  std::optional<bool> isHiding() const { return m_isHiding; }
  qreal opacity() const;
  // Only while shown.
  bool isSpinning() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void fade(bool hide);

  std::weak_ptr<SearchClient> m_client;
  std::optional<platform::Subscription> m_progressObserver;
  std::optional<bool> m_isHiding;
  QPointer<QPropertyAnimation> m_animation;
  QGraphicsOpacityEffect* m_opacity;
  QTimer* m_spin;
  int m_step = 0;
};

}  // namespace vantry
