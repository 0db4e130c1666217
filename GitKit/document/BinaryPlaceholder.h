#pragma once

#include <QWidget>

class QLabel;

namespace vantry {

class PlaceholderSymbolView;

// Stands where the content of a binary file would appear: a large document
// symbol over the words "Binary File", centred in whatever room it has.
// Main thread.
class BinaryPlaceholder : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSymbolSize = 72;  // px
  static constexpr int kSpacing = 6;      // px between the symbol and the label

  explicit BinaryPlaceholder(QWidget* parent = nullptr);

  PlaceholderSymbolView* symbolView() const { return m_symbol; }
  QLabel* label() const { return m_label; }

 protected:
  // The label follows the appearance.
  void changeEvent(QEvent* event) override;

 private:
  void applyLabelColour();

  PlaceholderSymbolView* m_symbol;
  QLabel* m_label;
};

}  // namespace vantry
