#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

namespace vantry::app {

// A key that sends one command from whichever window has it, for the
// application's own commands (Preferences) that no window lists among its
// actions. The key goes on to the window when no link of its chain handles
// the command. Lives on the main thread, for as long as its parent.
class ApplicationKeyEquivalent : public QObject {
  Q_OBJECT

 public:
  ApplicationKeyEquivalent(const QKeySequence& key, const QString& command, QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QKeySequence m_key;
  QString m_command;
};

}  // namespace vantry::app
