#pragma once

#include "Keel2Kit/compare/HUDState.h"

#include <QWidget>

namespace vantry {

// The overlay laid over a whole view: a rounded bubble in its centre with
// the state's message symbol or a spinning indicator, nothing elsewhere.
// It takes no mouse events, so the views beneath keep working.
class Keel2HUDView : public QWidget {
  Q_OBJECT

 public:
  explicit Keel2HUDView(QWidget* host);

  HUDState& state() { return m_state; }
  // The symbol the bubble shows; empty for the indicator or no bubble.
  QString symbol() const;
  bool showsBubble() const { return m_state.type() != HUDState::Type::none || m_state.isLoading(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void stateChanged();

  HUDState m_state;
  int m_spinTimer = 0;
  int m_spinStep = 0;
};

}  // namespace vantry
