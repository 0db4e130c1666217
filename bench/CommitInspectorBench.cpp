// The commit inspector of the application's repository window, on a
// generated commit that changes 5,000 files (and renames 20 more):
// selecting the commit until the inspector's outline is painted with its
// changed files. Offscreen, at the window's own size.
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/historyview/CommitInspectorOutlineView.h"
#include "GitKit/historyview/CommitInspectorViewController.h"
#include "Keel2Kit/window/InfoTabViewController.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/Keel2BaseRepoWindowController.h"
#include "Keel2Kit/window/Keel2WindowRegistration.h"
#include "app/documents/DocumentController.h"
#include "app/repository/VantryRepoDocument.h"
#include "app/shell/ApplicationDocuments.h"
#include "bench/BenchInputs.h"
#include "bench/RepositoryDiffWindow.h"
#include "platform/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>

#include <chrono>
#include <optional>

namespace {

using namespace vantry;
using Clock = std::chrono::steady_clock;

// The application's document controller with its document classes and the
// kit's windows, made once.
app::DocumentController& documents() {
  static app::DocumentController* made = [] {
    registerKeel2Windows();
    static QTemporaryDir folder;
    static platform::UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    auto* controller = new app::DocumentController(defaults);
    app::registerApplicationDocuments(*controller);
    controller->finishLaunching();
    return controller;
  }();
  return *made;
}

// Whether the outline lists changed files.
bool listsFiles(const CommitInspectorOutlineView& outline) {
  for (int row = 0; row < outline.numberOfRows(); ++row)
    if (outline.itemAtRow(row).file()) return true;
  return false;
}

// The moment the inspector's outline is drawn with changed files in it,
// after the last reset.
class OutlinePaintProbe : public QObject {
 public:
  explicit OutlinePaintProbe(CommitInspectorOutlineView& outline) : m_outline(outline) {
    outline.viewport()->installEventFilter(this);
  }
  void reset() { m_firstPaint.reset(); }
  std::optional<Clock::time_point> firstPaint() const { return m_firstPaint; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !m_firstPaint && listsFiles(m_outline)) m_firstPaint = Clock::now();
    return false;
  }

 private:
  CommitInspectorOutlineView& m_outline;
  std::optional<Clock::time_point> m_firstPaint;
};

// The repository window of the large commit's repository with its info
// pane showing the inspector.
struct InspectorWindow {
  VantryRepoDocument* document = nullptr;
  CommitInspectorViewController* inspector = nullptr;
  Changeset commit;
};

std::optional<InspectorWindow> openInspector() {
  const bench::LargeCommit large = bench::largeCommit();
  VantryRepoDocument* document = nullptr;
  documents().openDocument(
      QUrl::fromLocalFile(large.repository), true,
      [&](platform::ui::Document* opened, bool, const std::optional<platform::ui::DocumentError>&) {
        document = qobject_cast<VantryRepoDocument*>(opened);
      });
  if (!bench::pumpMainUntil([&] { return document != nullptr; })) return std::nullopt;
  auto* window = qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
  auto* controller =
      document->windowControllers().empty()
          ? nullptr
          : qobject_cast<Keel2BaseRepoWindowController*>(document->windowControllers().front());
  if (!window || !controller) return std::nullopt;
  controller->showInfo();
  InfoTabViewController* info = window->infoTabViewController();
  CommitInspectorViewController* inspector = info ? info->commitInspectorViewController() : nullptr;
  if (!inspector || !inspector->outlineView()) return std::nullopt;
  const std::shared_ptr<Repository> repository = document->repositoryController()->repository();
  const std::optional<OID> oid = OID::fromRawValue(large.commit);
  if (!repository || !oid) return std::nullopt;
  return InspectorWindow{document, inspector, Changeset::forCommit(*repository->commit(*oid))};
}

// Selects the commit from an empty selection, so that no file of the one
// before is left in the outline to be counted; the seconds until the
// outline is painted with the commit's files, none when it was not.
std::optional<double> selectCommit(InspectorWindow& opened, OutlinePaintProbe& probe) {
  opened.document->setSelectedChangesets({});
  bench::pumpMainUntil([&] { return !listsFiles(*opened.inspector->outlineView()); },
                       std::chrono::seconds(5));
  probe.reset();
  const Clock::time_point start = Clock::now();
  opened.document->setSelectedChangesets({opened.commit});
  if (!bench::pumpMainUntil([&] { return probe.firstPaint().has_value(); })) return std::nullopt;
  return std::chrono::duration<double>(*probe.firstPaint() - start).count();
}

void InspectorOpen(benchmark::State& state) {
  std::optional<InspectorWindow> opened = openInspector();
  if (!opened) return state.SkipWithError("the repository window has no inspector");
  OutlinePaintProbe probe(*opened->inspector->outlineView());
  // Untimed: starts the commit-diff service and reads the commit once.
  if (!selectCommit(*opened, probe)) return state.SkipWithError("the inspector did not list the files");
  for (auto _ : state) {
    const std::optional<double> seconds = selectCommit(*opened, probe);
    if (!seconds) return state.SkipWithError("the inspector did not list the files");
    state.SetIterationTime(*seconds);
  }
  opened->document->close();
  QApplication::processEvents();
}
BENCHMARK(InspectorOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
