#include "GitKit/historyview/avatars/AvatarImageView.h"

#include "GitKit/historyview/avatars/AvatarImageTable.h"
#include "GitKit/historyview/avatars/AvatarPainting.h"
#include "GitKit/historyview/avatars/AvatarURLLoader.h"
#include "GitKit/historyview/avatars/InitialsAvatarInfo.h"
#include "GitKit/historyview/avatars/InitialsPlaceholder.h"
#include "GitKit/historyview/avatars/PlaceholderImageOperation.h"
#include "GitKit/historyview/avatars/PlaceholderImageQueue.h"
#include "platform/ui/appearance/Icons.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

namespace vantry {

AvatarImageView::AvatarImageView(QWidget* parent) : QWidget(parent) {}

void AvatarImageView::setInfo(std::shared_ptr<const AvatarInfo> info) {
  const std::optional<QUrl> previousURL = m_info ? m_info->avatarURL() : std::nullopt;
  const std::optional<QString> previousInitials = m_info ? m_info->initials() : std::nullopt;
  m_info = std::move(info);
  const std::optional<QUrl> url = m_info ? m_info->avatarURL() : std::nullopt;
  // Without addresses the URLs match, yet other initials are another person.
  if (previousURL != url || (m_info ? m_info->initials() : std::nullopt) != previousInitials)
    updatePlaceholder();
  updateAvatar();
  update();
}

void AvatarImageView::updatePlaceholder() {
  const std::optional<QString> initials = m_info ? m_info->initials() : std::nullopt;
  if (!initials) {
    setImage(QImage(), false);
    return;
  }
  if (std::optional<QImage> known =
          AvatarImageTable::shared().image(InitialsPlaceholder::imageName(*initials))) {
    setImage(*known, true);
    return;
  }
  setImage(QImage(), false);
  auto operation = std::make_shared<PlaceholderImageOperation>(
      std::make_shared<InitialsAvatarInfo>(false, std::nullopt, std::nullopt, initials));
  QPointer<AvatarImageView> view(this);
  operation->setHandler([view, initials](const QImage& image, const std::shared_ptr<const AvatarInfo>&) {
    // A reused row that shows someone else by now keeps its own placeholder.
    if (!view || !view->m_info || view->m_info->initials() != initials) return;
    // Nor does it cover a picture that arrived first.
    if (!view->m_image.isNull() && !view->m_isTemplate) return;
    view->setImage(image, true);
  });
  PlaceholderImageQueue::shared().addPlaceholderOperation(operation);
}

void AvatarImageView::updateAvatar() { AvatarURLLoader::shared().load(this); }

QString AvatarImageView::toolTipText() const {
  const std::optional<QString> tooltip = m_info ? m_info->tooltip() : std::nullopt;
  return tooltip.value_or(QString());
}

bool AvatarImageView::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const QString text = toolTipText();
  if (text.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, this, rect());
  }
  return true;
}

bool AvatarImageView::showsPerson(const AvatarInfo& person) const {
  return m_info && m_info->email() == person.email() && m_info->initials() == person.initials();
}

void AvatarImageView::setImage(const QImage& image, bool isTemplate) {
  m_image = image;
  m_isTemplate = isTemplate;
  update();
}

void AvatarImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  beginAvatarPainting(painter, *this);
  const QColor label = avatarLabelColour(*this);
  if (m_image.isNull()) {
    platform::ui::Icons::drawTinted(painter, QRectF(rect()),
                                    platform::ui::Icons::icon(QStringLiteral("person.fill")), label);
    return;
  }
  const QRectF target = avatarPictureRect(m_image.deviceIndependentSize(), QRectF(rect()));
  if (m_isTemplate) {
    // A list repaints its rows at every change, and the initials only change
    // with the picture or the appearance.
    if (m_tintedImage != m_image.cacheKey() || m_tintedLabel != label) {
      m_tinted = platform::ui::Icons::tinted(QPixmap::fromImage(m_image), label);
      m_tintedImage = m_image.cacheKey();
      m_tintedLabel = label;
    }
    painter.drawPixmap(target, m_tinted, QRectF(m_tinted.rect()));
  } else {
    painter.drawImage(target, m_image);
  }
}

}  // namespace vantry
