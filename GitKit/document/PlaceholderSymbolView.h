#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLayout;

namespace vantry {

// Lays `column` out in `host`, centred both ways in whatever room it has.
void centreInPlaceholder(QWidget& host, QLayout* column);
// Gives `label` the secondary label colour of the current appearance.
void applySecondaryLabelColour(QLabel& label);

// A large named symbol of a placeholder, drawn in the secondary label
// colour of the current appearance at three quarters of its opacity, with
// `padding` around it. A name that no symbol has draws nothing in the same
// room. Main thread.
class PlaceholderSymbolView : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kOpacity = 0.75;

  // `size` and `padding` in px.
  PlaceholderSymbolView(QString systemImageName, int size, int padding, QWidget* parent = nullptr);

  const QString& systemImageName() const { return m_systemImageName; }
  // Where the symbol is drawn, in the view's coordinates.
  QRect symbolRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_systemImageName;
  int m_size;
  int m_padding;
};

}  // namespace vantry
