#include "GitKit/diffview/FileSelectionBannerBox.h"

#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "platform/ui/Localized.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QWheelEvent>

namespace vantry {

namespace {

// The banner draws as on a dark background in every appearance.
const QColor kText = QColor(255, 255, 255);
const QColor kLabel = QColor(255, 255, 255, 217);
const QColor kSecondaryLabel = QColor(255, 255, 255, 140);

}  // namespace

FileSelectionBannerBox::FileSelectionBannerBox(DiffTextContainerViewController* viewController,
                                               QWidget* parent)
    : QFrame(parent),
      m_viewController(viewController),
      m_infoLabel(new QLabel(this)),
      m_actionLabel(new QLabel(platform::ui::L("diff.banner.show-all", "Show All Files"), this)),
      m_button(new QPushButton(this)) {
  Q_ASSERT(m_viewController);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 0, 10, 0);
  layout->addWidget(m_infoLabel);
  layout->addStretch();
  layout->addWidget(m_actionLabel);
  // The whole box is the button; the labels show through it.
  m_button->setFlat(true);
  m_button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  m_button->setCursor(Qt::PointingHandCursor);
  m_button->raise();
  connect(m_button, &QPushButton::clicked, m_viewController, &DiffTextContainerViewController::deselectAll);
  connect(m_button, &QPushButton::pressed, this, &FileSelectionBannerBox::updateColours);
  connect(m_button, &QPushButton::released, this, &FileSelectionBannerBox::updateColours);
  setColours(bannerColor(), kText, kSecondaryLabel);
}

void FileSelectionBannerBox::updateColours() {
  if (!m_viewController->isShowingBanner()) return;
  const bool hovered =
      window()->isVisible() && rect().contains(mapFromGlobal(QCursor::pos())) && m_button->isEnabled();
  const bool pressed = hovered && QApplication::mouseButtons() == Qt::LeftButton;
  if (pressed)
    setColours(bannerColor().darker(115), kSecondaryLabel, kText);
  else if (hovered)
    setColours(bannerColor().lighter(112), kSecondaryLabel, kLabel);
  else
    setColours(bannerColor(), kText, kSecondaryLabel);
}

void FileSelectionBannerBox::setColours(const QColor& fill, const QColor& info, const QColor& action) {
  m_fill = fill;
  QPalette infoPalette = m_infoLabel->palette();
  infoPalette.setColor(QPalette::WindowText, info);
  m_infoLabel->setPalette(infoPalette);
  QPalette actionPalette = m_actionLabel->palette();
  actionPalette.setColor(QPalette::WindowText, action);
  m_actionLabel->setPalette(actionPalette);
  update();
}

void FileSelectionBannerBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), m_fill);
}

void FileSelectionBannerBox::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  m_button->setGeometry(rect());
}

void FileSelectionBannerBox::enterEvent(QEnterEvent* event) {
  QFrame::enterEvent(event);
  updateColours();
}

void FileSelectionBannerBox::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  updateColours();
}

void FileSelectionBannerBox::wheelEvent(QWheelEvent* event) {
  QFrame::wheelEvent(event);
  updateColours();
}

}  // namespace vantry
