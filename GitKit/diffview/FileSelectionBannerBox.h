#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;

namespace vantry {

class DiffTextContainerViewController;

// The coloured box of the diff's file-count banner: the text, the action's
// text and a button over the whole box. It always draws as on a dark
// background, whatever the window's appearance, and lights up while the
// pointer is over it and the button is enabled. Main thread.
class FileSelectionBannerBox : public QFrame {
  Q_OBJECT

 public:
  static QColor bannerColor() { return QColor::fromRgbF(0.8728f, 0.2819f, 0.3492f, 1.0f); }

  FileSelectionBannerBox(DiffTextContainerViewController* viewController, QWidget* parent = nullptr);

  QLabel* infoLabel() const { return m_infoLabel; }
  QLabel* actionLabel() const { return m_actionLabel; }
  QPushButton* button() const { return m_button; }
  QColor fillColor() const { return m_fill; }

  // Follows the pointer and the mouse buttons; changes nothing while the
  // banner is out of view.
  void updateColours();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void setColours(const QColor& fill, const QColor& info, const QColor& action);

  DiffTextContainerViewController* m_viewController;
  QLabel* m_infoLabel;
  QLabel* m_actionLabel;
  QPushButton* m_button;
  QColor m_fill = bannerColor();
};

}  // namespace vantry
