/*
 * Keeps the picture for one person current and paints it. Assigning a person shows their initials
 * at once if these are already drawn, else queues the drawing, and then asks the loader for the
 * real picture. Both can answer late, so each answer is checked against the person shown at that
 * moment. Every change of picture goes through setImage, which records whether the image is a
 * template to tint and tells the host to repaint.
 */
#include "GitKit/historyview/avatars/AvatarImage.h"

#include "GitKit/historyview/avatars/AvatarImageTable.h"
#include "GitKit/historyview/avatars/AvatarPainting.h"
#include "GitKit/historyview/avatars/AvatarURLLoader.h"
#include "GitKit/historyview/avatars/InitialsAvatarInfo.h"
#include "GitKit/historyview/avatars/InitialsPlaceholder.h"
#include "GitKit/historyview/avatars/PlaceholderImageOperation.h"
#include "GitKit/historyview/avatars/PlaceholderImageQueue.h"
#include "platform/ui/appearance/Icons.h"

#include <QPainter>
#include <QPointer>

namespace vantry {

AvatarImage::AvatarImage(std::function<void()> changed, QObject* parent)
    : QObject(parent), m_changed(std::move(changed)) {}

// The old address and initials are read before m_info is replaced, as they decide whether the
// picture is reset. The same person assigned again keeps the picture already up, without a flash
// of initials.
void AvatarImage::setInfo(std::shared_ptr<const AvatarInfo> info) {
  const std::optional<QUrl> previousURL = m_info ? m_info->avatarURL() : std::nullopt;
  const std::optional<QString> previousInitials = m_info ? m_info->initials() : std::nullopt;
  m_info = std::move(info);
  const std::optional<QUrl> url = m_info ? m_info->avatarURL() : std::nullopt;
  // Without addresses the URLs match, yet other initials are another person.
  if (previousURL != url || (m_info ? m_info->initials() : std::nullopt) != previousInitials)
    updatePlaceholder();
  // This comes after the placeholder: a picture already known is set during the call, and a later
  // reset would wipe it.
  AvatarURLLoader::shared().load(this);
  m_changed();
}

void AvatarImage::updatePlaceholder() {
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
  // The previous person's picture goes before the drawing is queued. The handler below also relies
  // on it, since it fills only an empty or template image.
  setImage(QImage(), false);
  auto operation = std::make_shared<PlaceholderImageOperation>(
      std::make_shared<InitialsAvatarInfo>(false, std::nullopt, std::nullopt, initials));
  // The operation can outlive this object, so it holds a weak pointer, which turns null when the
  // row's image is destroyed.
  QPointer<AvatarImage> self(this);
  operation->setHandler([self, initials](const QImage& image, const std::shared_ptr<const AvatarInfo>&) {
    // A reused row that shows someone else by now keeps its own placeholder.
    if (!self || !self->m_info || self->m_info->initials() != initials) return;
    // Nor does it cover a picture that arrived first.
    if (!self->m_image.isNull() && !self->m_isTemplate) return;
    self->setImage(image, true);
  });
  PlaceholderImageQueue::shared().addPlaceholderOperation(operation);
}

QString AvatarImage::toolTipText() const {
  const std::optional<QString> tooltip = m_info ? m_info->tooltip() : std::nullopt;
  return tooltip.value_or(QString());
}

// Compares values and not pointers, so a fresh info object for the same person still accepts a
// picture asked for earlier.
bool AvatarImage::showsPerson(const AvatarInfo& person) const {
  return m_info && m_info->email() == person.email() && m_info->initials() == person.initials();
}

void AvatarImage::setImage(const QImage& image, bool isTemplate) {
  m_image = image;
  m_isTemplate = isTemplate;
  m_changed();
}

void AvatarImage::paint(QPainter& painter, const QRectF& bounds, const QColor& label) {
  painter.save();
  beginAvatarPainting(painter, bounds);
  if (m_image.isNull()) {
    platform::ui::Icons::drawTinted(painter, bounds, platform::ui::Icons::icon(QStringLiteral("person.fill")),
                                    label);
  } else if (const QRectF target = avatarPictureRect(m_image.deviceIndependentSize(), bounds); m_isTemplate) {
    // A list repaints its rows at every change, and the initials only change
    // with the picture or the appearance.
    if (m_tintedImage != m_image.cacheKey() || m_tintedLabel != label) {
      // The cache key changes with the image's contents, so key and colour together tell when the
      // tinted copy is stale.
      m_tinted = platform::ui::Icons::tinted(QPixmap::fromImage(m_image), label);
      m_tintedImage = m_image.cacheKey();
      m_tintedLabel = label;
    }
    painter.drawPixmap(target, m_tinted, QRectF(m_tinted.rect()));
  } else {
    painter.drawImage(target, m_image);
  }
  // Drops the rounded clip, which would otherwise cut off whatever the host draws next with this
  // painter.
  painter.restore();
}

}  // namespace vantry
