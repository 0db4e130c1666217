#pragma once

#include "GitCore/git/AvatarInfo.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <memory>

namespace vantry {

class AvatarURLLoader;
class InitialsAvatarInfo;

// The picture of a person beside a commit, as rows embed it: the person's
// avatar when one can be had, until then their initials, and a generic
// person symbol without initials. Pictures keep their aspect ratio inside
// the rounded square; initials take the label colour of the palette.
class AvatarImageView : public QWidget {
 public:
  explicit AvatarImageView(QWidget* parent = nullptr);

  const std::shared_ptr<const AvatarInfo>& info() const { return m_info; }
  // A new avatar URL or new initials show the placeholder first; the picture is asked for
  // on every assignment. Main thread.
  void setInfo(std::shared_ptr<const AvatarInfo> info);
  // The info's tooltip, made when the pointer rests on the view: a list
  // would otherwise format it for every row it shows.
  QString toolTipText() const;

  // What the view shows: a null image for the generic person symbol.
  const QImage& image() const { return m_image; }
  bool showsTemplate() const { return m_isTemplate; }

  QSize sizeHint() const override { return {32, 32}; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class AvatarURLLoader;

  void updatePlaceholder();
  void updateAvatar();
  void setAvatarImage(const QImage& image) { setImage(image, false); }
  void setImage(const QImage& image, bool isTemplate);
  // Whether `person` (address and initials) is still whom the view shows.
  bool showsPerson(const AvatarInfo& person) const;

  std::shared_ptr<const AvatarInfo> m_info;
  QImage m_image;
  bool m_isTemplate = false;
  // The template image in the label colour, as last painted.
  QPixmap m_tinted;
  qint64 m_tintedImage = 0;
  QColor m_tintedLabel;
};

}  // namespace vantry
