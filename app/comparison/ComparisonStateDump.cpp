#include "app/comparison/ComparisonStateDump.h"

#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "app/comparison/ComparisonWindow.h"
#include "app/comparison/ComparisonWindowController.h"
#include "app/comparison/Shelf.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace vantry::app {

namespace {

QJsonObject side(const std::optional<ShelfEntry>& entry, MergeToolTextViewController* pane) {
  const platform::AttributedString& text = pane->textView()->textStorage()->attributedString();
  // One type per segment number, in text order.
  QJsonArray types;
  std::optional<std::int64_t> last;
  for (const auto& [segment, range] : segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{})) {
    if (segment->index() == last) continue;
    last = segment->index();
    types.append(segmentTypeName(segment->type()));
  }
  QJsonObject object{{QStringLiteral("length"), qint64(text.length())}, {QStringLiteral("segments"), types}};
  if (entry) object.insert(QStringLiteral("entry"), entry->id());
  return object;
}

}  // namespace

QByteArray comparisonStateJson() {
  QJsonArray windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<ComparisonWindow*>(widget);
    auto* controller =
        window ? qobject_cast<ComparisonWindowController*>(platform::ui::WindowController::of(window))
               : nullptr;
    if (!controller || !controller->shelf()) continue;
    Keel2ViewController* keel2 = controller->keel2ViewController();
    windows.append(QJsonObject{
        {QStringLiteral("title"), window->windowTitle()},
        {QStringLiteral("visible"), window->isVisible()},
        {QStringLiteral("running"), controller->isRunning()},
        {QStringLiteral("changeCount"), controller->changeCount()},
        {QStringLiteral("left"), side(controller->shelf()->aEntry(), keel2->leftPane())},
        {QStringLiteral("right"), side(controller->shelf()->bEntry(), keel2->rightPane())},
    });
  }
  return QJsonDocument(QJsonObject{{QStringLiteral("windows"), windows}}).toJson(QJsonDocument::Compact);
}

void writeComparisonStateDump() {
  const QString path = qEnvironmentVariable(kComparisonStateEnvironment);
  if (path.isEmpty()) return;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(comparisonStateJson());
  file.commit();
}

}  // namespace vantry::app
