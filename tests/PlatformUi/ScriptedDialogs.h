#pragma once

#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/dialogs/FilePanel.h"
#include "platform/ui/dialogs/Workspace.h"

#include <QList>
#include <QUrl>

#include <deque>
#include <optional>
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

// Answers open panels from a queue of choices (an empty queue: cancelled)
// and save panels with `saveChoice` (none: cancelled), keeping the options
// each was shown. Installed for its lifetime.
class ScriptedFilePanel : public platform::ui::FilePanel {
 public:
  ScriptedFilePanel() { setCurrent(this); }
  ~ScriptedFilePanel() override { setCurrent(nullptr); }

  void chooseForOpening(const platform::ui::FilePanelOptions& options, QWidget*,
                        std::function<void(QList<QUrl>)> done) override {
    shown.push_back(options);
    QList<QUrl> answer;
    if (!choices.empty()) {
      answer = choices.front();
      choices.pop_front();
    }
    done(answer);
  }
  void chooseForSaving(const platform::ui::FilePanelOptions& options, QWidget*,
                       std::function<void(std::optional<QUrl>)> done) override {
    savesShown.push_back(options);
    done(saveChoice);
  }

  std::deque<QList<QUrl>> choices;
  std::vector<platform::ui::FilePanelOptions> shown;
  std::optional<QUrl> saveChoice;
  std::vector<platform::ui::FilePanelOptions> savesShown;
};

}  // namespace vantry::test
