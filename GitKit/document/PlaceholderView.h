#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace vantry {

class PlaceholderSymbolView;

// What a placeholder shows: a named symbol (none when the name is empty)
// above one line of text.
struct PlaceholderViewState {
  QString systemImageName;
  QString text;
  bool operator==(const PlaceholderViewState&) const = default;
};

// Fills an empty area of a window with a large, faint symbol above a line
// of secondary text, both centred in whatever room the view has. It has no
// behaviour of its own: its host decides what it says. Main thread.
class PlaceholderView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSymbolSize = 72;     // px
  static constexpr int kSymbolPadding = 10;  // px on every edge of the symbol
  static constexpr int kSpacing = 6;         // px between the symbol and the text

  explicit PlaceholderView(PlaceholderViewState state, QWidget* parent = nullptr);

  const PlaceholderViewState& state() const { return m_state; }
  // None for a state without a symbol: the text then stands alone.
  PlaceholderSymbolView* symbolView() const { return m_symbol; }
  QLabel* textLabel() const { return m_text; }

 protected:
  // The text follows the appearance.
  void changeEvent(QEvent* event) override;

 private:
  void applyTextColour();

  PlaceholderViewState m_state;
  PlaceholderSymbolView* m_symbol = nullptr;
  QLabel* m_text;
};

}  // namespace vantry
