#pragma once

#include <QObject>

namespace vantry {

// What the overlay in the middle of a view shows: for a moment a message
// when change navigation wraps or moves to another file, and for as long
// as content loads a spinning indicator. A message hides the indicator
// while it shows. Main thread only.
class HUDState : public QObject {
  Q_OBJECT

 public:
  enum class Type { none, loopToTop, loopToBottom, goToNextFile, goToPreviousFile };
  Q_ENUM(Type)

  // How long a message stays before its reset.
  static constexpr int kMessageMilliseconds = 675;

  explicit HUDState(QObject* parent = nullptr) : QObject(parent) {}

  bool isLoading() const { return m_isLoading; }
  void setLoading(bool loading);
  Type type() const { return m_type; }
  void setType(Type type);

  // Shows `type` and schedules its own reset to none; a reset pending from
  // an earlier message is left to run and clears whatever shows then.
  void show(Type type);

 Q_SIGNALS:
  void changed();

 private:
  bool m_isLoading = false;
  Type m_type = Type::none;
};

}  // namespace vantry
