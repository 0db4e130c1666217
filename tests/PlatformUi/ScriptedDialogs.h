#pragma once

#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/dialogs/Workspace.h"

#include <QList>
#include <QUrl>

#include <deque>
#include <vector>

namespace vantry::test {

// Answers alerts from a queue of button indexes (0 when the queue is empty)
// and keeps every alert it was shown. Installed for its lifetime.
class ScriptedAlerts : public platform::ui::AlertPresenter {
 public:
  ScriptedAlerts() { setCurrent(this); }
  ~ScriptedAlerts() override { setCurrent(nullptr); }

  void present(const platform::ui::Alert& alert, QWidget* window, Response done) override {
    shown.push_back(alert);
    windows.push_back(window);
    int answer = 0;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    if (done) done(answer);
  }

  std::deque<int> answers;
  std::vector<platform::ui::Alert> shown;
  std::vector<QWidget*> windows;
};

class RecordingWorkspace : public platform::ui::Workspace {
 public:
  RecordingWorkspace() { setCurrent(this); }
  ~RecordingWorkspace() override { setCurrent(nullptr); }

  bool open(const QUrl& url) override {
    opened.append(url);
    return true;
  }

  QList<QUrl> opened;
};

}  // namespace vantry::test
