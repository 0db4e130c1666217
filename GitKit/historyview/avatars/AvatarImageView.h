#pragma once

#include "GitKit/historyview/avatars/AvatarImage.h"

#include <QWidget>

#include <memory>

namespace vantry {

// An avatar picture as a widget of its own, for the places that lay it out
// among other widgets; history rows draw their AvatarImage themselves.
class AvatarImageView : public QWidget {
 public:
  explicit AvatarImageView(QWidget* parent = nullptr);

  const std::shared_ptr<const AvatarInfo>& info() const { return m_avatar->info(); }
  // See AvatarImage::setInfo. Main thread.
  void setInfo(std::shared_ptr<const AvatarInfo> info) { m_avatar->setInfo(std::move(info)); }
  QString toolTipText() const { return m_avatar->toolTipText(); }

  // What the view shows: a null image for the generic person symbol.
  const QImage& image() const { return m_avatar->image(); }
  bool showsTemplate() const { return m_avatar->showsTemplate(); }

  QSize sizeHint() const override { return {32, 32}; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  AvatarImage* m_avatar;  // a child
};

}  // namespace vantry
