#pragma once

#include <QAbstractButton>
#include <QString>

namespace vantry::app {

// A text-and-symbol button without a bezel: under the pointer its symbol
// fills and a secondary title turns primary; in the dark appearance it
// also glows softly. The whole label rectangle answers clicks. With the
// keyboard focus it draws a focus frame round its rectangle.
class WelcomeHoverButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Style { primary, secondary };

  WelcomeHoverButton(const QString& text, const QString& systemName, Style style, QWidget* parent = nullptr);

  bool isHovering() const { return m_isHovering; }
  // The symbol drawn now: the name, with ".fill" while hovered.
  QString currentSymbolName() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  static constexpr int kIconSize = 22;
  static constexpr int kSpacing = 8;

  QString m_systemName;
  Style m_style;
  bool m_isHovering = false;
};

}  // namespace vantry::app
