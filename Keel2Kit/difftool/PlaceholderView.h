#pragma once

#include <QString>
#include <QWidget>

namespace vantry {

// What a placeholder shows: a named symbol above a line of text.
struct PlaceholderViewState {
  QString systemImageName;
  QString text;
  bool operator==(const PlaceholderViewState&) const = default;
};

// A view that fills its space with one placeholder state, the symbol and
// text centred in the secondary label colour. Main thread only.
class PlaceholderView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSymbolSize = 48;  // px

  explicit PlaceholderView(PlaceholderViewState state, QWidget* parent = nullptr);

  const PlaceholderViewState& state() const { return m_state; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PlaceholderViewState m_state;
};

}  // namespace vantry
