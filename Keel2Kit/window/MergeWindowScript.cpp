/*
 * Plays a list of steps from an environment variable into a merge window by calling its
 * controller, view and document. runIfRequested() creates at most one script per window, the
 * constructor asks for a paint, and the first paint seen starts scheduleNext(). That runs
 * perform() on the front step and then schedules itself again; a step that answers false returns
 * to the front and is retried after a pause. Emptying m_steps ends the script.
 */
#include "Keel2Kit/window/MergeWindowScript.h"

#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/documents/Keel2MergeDocument.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "Keel2Kit/window/GitMergeToolWindowController.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

namespace vantry {

namespace {

constexpr char kRanProperty[] = "vantryMergeScriptRan";
constexpr int kRetryMs = 50;
// The first try is followed by up to 400 retries 50 ms apart, so a step that keeps answering false
// ends the script after about 20 seconds.
constexpr int kMaxAttempts = 400;

}  // namespace

void MergeWindowScript::runIfRequested(GitMergeToolWindowController& controller) {
  const QString steps = qEnvironmentVariable(kEnvironment);
  if (steps.isEmpty() || controller.property(kRanProperty).toBool()) return;
  controller.setProperty(kRanProperty, true);
  new MergeWindowScript(controller, steps.split(QLatin1Char(','), Qt::SkipEmptyParts));
}

MergeWindowScript::MergeWindowScript(GitMergeToolWindowController& controller, QStringList steps)
    : QObject(&controller), m_controller(&controller), m_steps(std::move(steps)) {
  // The steps start once what was loaded has been painted.
  Keel2ViewController* view = controller.keel2ViewController();
  MergeToolTextViewController* middle = view ? view->pane(MergePane::middle) : nullptr;
  QWidget* painted = middle ? middle->textView()->viewport() : controller.window();
  painted->installEventFilter(this);
  painted->update();
}

bool MergeWindowScript::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) {
    // A filter left in place would start a second chain of steps at the next paint.
    watched->removeEventFilter(this);
    scheduleNext();
  }
  return QObject::eventFilter(watched, event);
}

void MergeWindowScript::scheduleNext() {
  QTimer::singleShot(m_attempts == 0 ? 0 : kRetryMs, this, [this] {
    if (m_steps.isEmpty() || !m_controller) return;
    // Taken off the list before it runs, so a step that clears m_steps really ends the script;
    // only a false answer puts it back.
    const QString step = m_steps.takeFirst();
    // A step may close the window, and this script with it.
    const QPointer<MergeWindowScript> self(this);
    const bool done = perform(step);
    if (!self) return;
    if (done) {
      m_attempts = 0;
    } else if (++m_attempts > kMaxAttempts) {
      m_steps.clear();
      return;
    } else {
      m_steps.prepend(step);
    }
    if (m_controller) scheduleNext();
  });
}

bool MergeWindowScript::perform(const QString& step) {
  Keel2ViewController* view = m_controller->keel2ViewController();
  auto* document = qobject_cast<Keel2MergeDocument*>(m_controller->document());
  if (step == QLatin1String("chooseAllFromLeft")) {
    if (view) view->chooseAllFromLeft();
  } else if (step == QLatin1String("chooseAllFromRight")) {
    if (view) view->chooseAllFromRight();
  } else if (step == QLatin1String("nextConflict")) {
    if (view) view->nextConflict();
  } else if (step == QLatin1String("save")) {
    // The outcome is ignored: the step counts as done when the call returns.
    if (document) document->saveMerge([](bool) {});
  } else if (step == QLatin1String("close")) {
    m_controller->performClose();
  } else if (step.startsWith(QLatin1String("answer:"))) {
    bool ok = false;
    const int button = step.mid(int(qstrlen("answer:"))).toInt(&ok);
    if (!ok) {
      m_steps.clear();
      return true;
    }
    for (QMessageBox* box : m_controller->window()->findChildren<QMessageBox*>()) {
      if (!box->isVisible()) continue;
      const QList<QAbstractButton*> buttons = box->buttons();
      // With two buttons, answer:1 clicks the second one, while answer:2 is retried until the
      // attempts run out.
      if (button < 0 || button >= buttons.size()) return false;
      buttons.at(button)->click();
      return true;
    }
    return false;
  } else {
    m_steps.clear();
  }
  return true;
}

}  // namespace vantry
