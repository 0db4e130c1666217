/*
 * Gathers the state of the comparison and difftool windows as JSON and writes it to the path in
 * the environment variable. Each call walks the top-level widgets anew and keeps nothing from the
 * last one, so a dump reflects the windows as they are at that moment. Both kinds of window
 * describe their panes through side(). For difftool windows, an event filter on the application
 * ties the view's signals to the writer at the first show, so it must be installed before they
 * appear.
 */
#include "app/comparison/ComparisonStateDump.h"

#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/difftool/DiffToolLoadTask.h"
#include "Keel2Kit/difftool/DiffToolSplitViewController.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "Keel2Kit/difftool/DiffToolWindow.h"
#include "Keel2Kit/difftool/FilePopupButton.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "app/comparison/ComparisonWindow.h"
#include "app/comparison/ComparisonWindowController.h"
#include "app/shelf/Shelf.h"
#include "platform/FileWriter.h"
#include "platform/Log.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vantry::app {

namespace {

// Describes what the pane's text storage holds now, not what the entry's file holds. "length" and
// "segments" are there for an empty pane too; "entry" is left out when there is none, as for
// difftool panes.
QJsonObject side(const std::optional<ShelfEntry>& entry, MergeToolTextViewController* pane) {
  const platform::AttributedString& text = pane->textView()->textStorage()->attributedString();
  // One type per segment number, in text order.
  QJsonArray types;
  std::optional<std::int64_t> last;
  // A segment may be spread over several neighbouring ranges: indexes 0, 0, 1, 2, 2 give three
  // types. `last` starts without a value, which equals no index, so the first segment is kept even
  // when its index is 0. A text without segments gives an empty array.
  for (const auto& [segment, range] : segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{})) {
    if (segment->index() == last) continue;
    last = segment->index();
    types.append(segmentTypeName(segment->type()));
  }
  QJsonObject object{{QStringLiteral("length"), qint64(text.length())}, {QStringLiteral("segments"), types}};
  if (entry) object.insert(QStringLiteral("entry"), entry->id());
  return object;
}

QJsonArray difftoolWindows() {
  QJsonArray windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<DiffToolWindow*>(widget);
    // Null for any other widget as well as for a difftool window without a view, so the one check
    // below skips both.
    DiffToolViewController* view = window ? window->splitViewController()->diffToolViewController() : nullptr;
    if (!view) continue;
    QJsonArray files;
    for (const FileMenuItem& item : view->filePopup()->items()) files.append(item.relativePath());
    const std::optional<DiffToolViewController::Selection> selection = view->relativePathAndDeltaType();
    // "loaded" stays empty until the task has finished, while "shown" names the selection at once;
    // a reader can thus tell a chosen file from one whose load has ended.
    const DiffToolLoadTask* task = view->task();
    Keel2ViewController* keel2 = view->keel2ViewController();
    windows.append(QJsonObject{
        {QStringLiteral("title"), window->windowTitle()},
        {QStringLiteral("visible"), window->isVisible()},
        {QStringLiteral("files"), files},
        {QStringLiteral("shown"), selection && selection->first ? *selection->first : QString()},
        {QStringLiteral("loaded"), task && task->isFinished() ? task->relativePath() : QString()},
        {QStringLiteral("placeholder"), view->isShowingPlaceholder()},
        {QStringLiteral("left"), side(std::nullopt, keel2->pane(MergePane::left))},
        {QStringLiteral("right"), side(std::nullopt, keel2->pane(MergePane::right))},
    });
  }
  return windows;
}

// Difftool windows are made by the kit, which knows nothing of this file:
// the windows are found as they are first shown.
class DiffToolStateWriter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sits on the application and sees the events of all its widgets, so the cheap test
    // of the type comes before the cast. It only observes: the event is passed on.
    auto* window = event->type() == QEvent::Show ? qobject_cast<DiffToolWindow*>(watched) : nullptr;
    DiffToolViewController* view = window ? window->splitViewController()->diffToolViewController() : nullptr;
    // A window can be shown many times. Without the mark each show would connect again, and after
    // three shows one load would write the file three times.
    if (view && !view->property(kWatchedProperty).toBool()) {
      view->setProperty(kWatchedProperty, true);
      // The view is the context of both connections, so they end with it.
      connect(view, &DiffToolViewController::loadDidFinish, view, [] { writeComparisonStateDump(); });
      // Pairs that join the session change the list without a load.
      connect(view->filePopup()->model(), &QAbstractItemModel::rowsInserted, view,
              [] { writeComparisonStateDump(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static constexpr const char* kWatchedProperty = "vantryWritesComparisonState";
};

}  // namespace

void watchDiffToolWindowsForStateDump() {
  if (qEnvironmentVariableIsEmpty(kComparisonStateEnvironment)) return;
  // The application object must exist by now; as the filter's parent it also deletes it.
  QCoreApplication* application = QCoreApplication::instance();
  application->installEventFilter(new DiffToolStateWriter(application));
}

QByteArray comparisonStateJson() {
  QJsonArray windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<ComparisonWindow*>(widget);
    auto* controller =
        window ? qobject_cast<ComparisonWindowController*>(platform::ui::WindowController::of(window))
               : nullptr;
    // A window whose controller is missing, of another class or without a shelf is left out.
    // Hidden windows are kept, which is why "visible" is written.
    if (!controller || !controller->shelf()) continue;
    Keel2ViewController* keel2 = controller->keel2ViewController();
    windows.append(QJsonObject{
        {QStringLiteral("title"), window->windowTitle()},
        {QStringLiteral("visible"), window->isVisible()},
        {QStringLiteral("running"), controller->isRunning()},
        {QStringLiteral("changeCount"), controller->changeCount()},
        {QStringLiteral("left"), side(controller->shelf()->aEntry(), keel2->pane(MergePane::left))},
        {QStringLiteral("right"), side(controller->shelf()->bEntry(), keel2->pane(MergePane::right))},
    });
  }
  return QJsonDocument(QJsonObject{{QStringLiteral("windows"), windows},
                                   {QStringLiteral("difftoolWindows"), difftoolWindows()}})
      .toJson(QJsonDocument::Compact);
}

void writeComparisonStateDump() {
  const QString path = qEnvironmentVariable(kComparisonStateEnvironment);
  if (path.isEmpty()) return;
  // This runs inside signal handlers, and Qt does not support exceptions passing through them: a
  // failed write is logged here and the application goes on.
  try {
    platform::FileWriter::write(path, comparisonStateJson());
  } catch (const platform::FileWriteError& error) {
    // The tests that read the description fail on their own; the log says why.
    static const platform::Logger logger(QStringLiteral("com.quendar.vantry"), QStringLiteral("state-dump"));
    logger.error("%{public}@", {error.message()});
  }
}

}  // namespace vantry::app
