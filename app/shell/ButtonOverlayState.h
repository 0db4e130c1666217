#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vantry::app {

// What a button overlay's button shows and does: title, icon, tooltip and
// the action of a click. Every write is announced, so that the shown button
// follows it. Main thread only.
class ButtonOverlayState : public QObject {
  Q_OBJECT

 public:
  const std::optional<QString>& title() const { return m_title; }
  void setTitle(std::optional<QString> title);
  const std::optional<QIcon>& image() const { return m_image; }
  void setImage(std::optional<QIcon> image);
  const std::optional<QString>& helpText() const { return m_helpText; }
  void setHelpText(std::optional<QString> helpText);
  const std::function<void()>& action() const { return m_action; }
  void setAction(std::function<void()> action);

 Q_SIGNALS:
  void changed();

 private:
  std::optional<QString> m_title;
  std::optional<QIcon> m_image;
  std::optional<QString> m_helpText;
  std::function<void()> m_action;
};

}  // namespace vantry::app
