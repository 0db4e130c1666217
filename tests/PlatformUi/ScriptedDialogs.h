#pragma once

#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/dialogs/FilePanel.h"
#include "platform/ui/dialogs/FontPanel.h"
#include "platform/ui/dialogs/Workspace.h"

#include <QList>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace vantry::test {

// Answers alerts from a queue of button indexes (the default button when
// the queue is empty) and keeps every alert it was shown. Installed for its lifetime.
class ScriptedAlerts : public platform::ui::AlertPresenter {
 public:
  ScriptedAlerts() : m_previous(installed()) { setCurrent(this); }
  ~ScriptedAlerts() override { setCurrent(m_previous); }

  void present(const platform::ui::Alert& alert, QWidget* window, Response done) override {
    shown.push_back(alert);
    windows.push_back(window);
    int answer = alert.buttons.isEmpty() ? 0 : alert.defaultButton;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    if (done) done(answer);
  }

  std::deque<int> answers;
  std::vector<platform::ui::Alert> shown;
  std::vector<QWidget*> windows;

 private:
  platform::ui::AlertPresenter* const m_previous;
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

// Counts how often the font panel was brought forward and picks fonts as
// the user would. Installed for its lifetime.
class ScriptedFontPanel : public platform::ui::FontPanel {
 public:
  ScriptedFontPanel() { setCurrent(this); }
  ~ScriptedFontPanel() override { setCurrent(nullptr); }

  void orderFront(std::function<void(const QFont&)> changeFont) override {
    ++orderedFront;
    shownFont = selectedFont();
    m_changeFont = std::move(changeFont);
  }

  // False when the panel was never brought forward.
  bool pick(const QFont& font) {
    if (!m_changeFont) return false;
    setSelectedFont(font);
    m_changeFont(font);
    return true;
  }

  int orderedFront = 0;
  std::optional<QFont> shownFont;

 private:
  std::function<void(const QFont&)> m_changeFont;
};

}  // namespace vantry::test
