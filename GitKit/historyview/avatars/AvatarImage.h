#pragma once

#include "GitCore/git/AvatarInfo.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPixmap>

#include <functional>
#include <memory>

class QPainter;
class QRectF;

namespace vantry {

class AvatarURLLoader;

// The picture of a person beside a commit, as rows draw it: the person's
// avatar when one can be had, until then their initials, and a generic
// person symbol without initials. Pictures keep their aspect ratio inside
// the rounded square; initials take the label colour they are drawn in.
// Not a widget: a history row draws it in its own place. Main thread.
class AvatarImage : public QObject {
 public:
  // `changed` runs whenever what the image shows changes, for its host to
  // repaint it.
  explicit AvatarImage(std::function<void()> changed, QObject* parent = nullptr);

  const std::shared_ptr<const AvatarInfo>& info() const { return m_info; }
  // A new avatar URL or new initials show the placeholder first; the
  // picture is asked for on every assignment.
  void setInfo(std::shared_ptr<const AvatarInfo> info);
  // The info's tooltip, made when the pointer rests on the picture: a list
  // would otherwise format it for every row it shows.
  QString toolTipText() const;

  // What is shown: a null image for the generic person symbol.
  const QImage& image() const { return m_image; }
  bool showsTemplate() const { return m_isTemplate; }

  // Draws the rounded square into `bounds`, initials and the symbol in
  // `label`.
  void paint(QPainter& painter, const QRectF& bounds, const QColor& label);

 private:
  friend class AvatarURLLoader;

  void updatePlaceholder();
  void setAvatarImage(const QImage& image) { setImage(image, false); }
  void setImage(const QImage& image, bool isTemplate);
  // Whether `person` (address and initials) is still whom the image shows.
  bool showsPerson(const AvatarInfo& person) const;

  std::function<void()> m_changed;
  std::shared_ptr<const AvatarInfo> m_info;
  QImage m_image;
  bool m_isTemplate = false;
  // The template image in the label colour, as last painted.
  QPixmap m_tinted;
  qint64 m_tintedImage = 0;
  QColor m_tintedLabel;
};

}  // namespace vantry
