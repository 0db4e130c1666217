#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;

namespace vantry {

class DiffTextContainerViewController;

// The tinted box of the diff's file-count banner: the text, the action's
// text and a button over the whole box. The banner informs (how many files
// the diff shows), so it takes the informational blue of its appearance,
// light or dark, with the appearance's text colours; it deepens while the
// pointer is over it and the button is enabled. Main thread.
class FileSelectionBannerBox : public QFrame {
  Q_OBJECT

 public:
  // The plain fill in the light or the dark appearance.
  static QColor bannerColor(bool dark);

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
  void changeEvent(QEvent* event) override;

 private:
  bool isDark() const;
  void setColours(const QColor& fill, const QColor& info, const QColor& action);

  DiffTextContainerViewController* m_viewController;
  QLabel* m_infoLabel;
  QLabel* m_actionLabel;
  QPushButton* m_button;
  QColor m_fill;
};

}  // namespace vantry
