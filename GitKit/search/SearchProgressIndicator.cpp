#include "GitKit/search/SearchProgressIndicator.h"

#include "GitKit/document/ChangesetContext.h"
#include "GitKit/search/SearchClient.h"
#include "GitKit/search/SearchProgress.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace vantry {

namespace {

constexpr int kSpokes = 8;
constexpr int kSpinIntervalMs = 100;

}  // namespace

SearchProgressIndicator::SearchProgressIndicator(QWidget* parent)
    : QWidget(parent), m_opacity(new QGraphicsOpacityEffect(this)), m_spin(new QTimer(this)) {
  m_opacity->setOpacity(1.0);
  setGraphicsEffect(m_opacity);
  m_spin->setInterval(kSpinIntervalMs);
  connect(m_spin, &QTimer::timeout, this, [this] {
    m_step = (m_step + 1) % kSpokes;
    update();
  });
}

qreal SearchProgressIndicator::opacity() const { return m_opacity->opacity(); }

QSize SearchProgressIndicator::sizeHint() const { return {kSide, kSide}; }

void SearchProgressIndicator::attach(const std::shared_ptr<SearchClient>& client) {
  if (!searchClient()) m_client = client;
  m_progressObserver.reset();
  const std::shared_ptr<SearchClient> current = searchClient();
  if (!current) return;
  m_progressObserver = platform::NotificationCenter::defaultCenter().addObserver(
      changesetNotifications::kSearchProgressDidChange, current->notificationObject().get(),
      [this](const platform::Notification&) { updateVisibility(); });
  updateVisibility();
}

void SearchProgressIndicator::updateVisibility() {
  const std::shared_ptr<SearchClient> client = searchClient();
  const std::shared_ptr<SearchProgress> progress = client ? client->searchProgress() : nullptr;
  const bool hide = !progress || !progress->isSearching();
  // A running fade counts for where it ends, not for the hidden state it
  // starts from: a fade-in keeps the indicator hidden until it ends.
  if (m_isHiding ? *m_isHiding == hide : isHidden() == hide) return;
  fade(hide);
}

void SearchProgressIndicator::fade(bool hide) {
  // A fade the other way is turned round from the alpha it has reached, so
  // that the indicator always ends as the last answer says.
  if (m_animation) {
    m_animation->disconnect(this);
    m_animation->stop();
  }
  m_isHiding = hide;
  if (!hide && m_opacity->opacity() == 1.0) {
    m_opacity->setOpacity(0);
    setVisible(true);
  }
  auto* animation = new QPropertyAnimation(m_opacity, "opacity", this);
  animation->setDuration(kFadeDurationMs);
  animation->setEndValue(hide ? 0.0 : 1.0);
  m_animation = animation;
  connect(animation, &QPropertyAnimation::finished, this, [this, hide] {
    m_isHiding.reset();
    setVisible(!hide);
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool SearchProgressIndicator::isSpinning() const { return m_spin->isActive(); }

// Visibility says whether a search runs; hidden, the spinner does not turn,
// so that an idle window wakes nothing.
void SearchProgressIndicator::showEvent(QShowEvent*) { m_spin->start(); }

void SearchProgressIndicator::hideEvent(QHideEvent*) { m_spin->stop(); }

void SearchProgressIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();
  const qreal outer = std::min(width(), height()) / 2.0 - 1;
  const qreal inner = outer * 0.45;
  QColor colour = platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel);
  for (int i = 0; i < kSpokes; ++i) {
    const qreal angle = 2 * std::numbers::pi * i / kSpokes;
    // The spoke at the current step is darkest, the ones behind it fade.
    colour.setAlphaF(0.25 + 0.75 * ((i - m_step + kSpokes) % kSpokes) / (kSpokes - 1));
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF direction(std::sin(angle), -std::cos(angle));
    painter.drawLine(centre + direction * inner, centre + direction * outer);
  }
}

}  // namespace vantry
