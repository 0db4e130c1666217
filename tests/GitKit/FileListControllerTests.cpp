/*
 * Drives the controller behind a changed-files outline and compares what its model shows with
 * expected text. File lists go in through setUnfilteredFileRepresentations() and filter choices
 * through a shared FileListFilterState; the result reaches the model later, from the event loop.
 * The tests therefore pump until the outline has the awaited shape. rows() turns the model into
 * strings, the fixture counts applied results and notes whether the last was animated, and
 * ChangedFilesRepo supplies real changes from a small commit.
 */
#include "GitCore/diff/CommitWrapperDiff.h"
#include "GitCore/diff/ComparableDelta.h"
#include "GitCore/diff/Diff.h"
#include "GitCore/git/CommitWrapper.h"
#include "GitKit/historyview/filelist/FileListController.h"
#include "GitKit/historyview/filelist/FileListModel.h"
#include "GitKit/historyview/filelist/FileListOutlineView.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

#include <QAbstractItemModelTester>

#include <random>

using namespace vantry;
using namespace vantry::test;
using namespace Qt::StringLiterals;

namespace {

// Types without a letter come out as their number, so an unexpected type shows up as a readable
// mismatch in the row text.
QString letter(DeltaType type) {
  switch (type) {
    case DeltaType::added:
      return u"A"_s;
    case DeltaType::deleted:
      return u"D"_s;
    case DeltaType::modified:
      return u"M"_s;
    case DeltaType::renamed:
      return u"R"_s;
    default:
      return QString::number(rawValue(type));
  }
}

// Flattens the two-level model in display order: a group becomes "[title]" and a file "  name
// letter", such as "  x.c D". model.file() is asked for child rows only, as its result is
// dereferenced at once.
QStringList rows(const FileListModel& model) {
  QStringList result;
  for (int g = 0; g < model.rowCount(); ++g) {
    const QModelIndex group = model.index(g, 0);
    result << u"["_s + group.data().toString() + u"]"_s;
    for (int f = 0; f < model.rowCount(group); ++f) {
      const QModelIndex row = model.index(f, 0, group);
      result << u"  "_s + row.data().toString() + u" "_s + letter(detail::liteDeltaOf(*model.file(row)).type);
    }
  }
  return result;
}

// A commit over nested folders with a rename, a deletion, an addition and
// a changed binary file, and its file changes as the commit diff gives them.
struct ChangedFilesRepo {
  GitRepo repo;
  std::vector<AnyLiteDelta> files;

  ChangedFilesRepo() {
    // Moves unchanged to docs/guide.md below, so the two sides can be paired as one rename rather
    // than a deletion and an addition.
    const QString guide = u"A guide to the tool.\nIt has several lines.\nSo renames are found.\n"_s;
    repo.writeFile(u"README"_s, u"read me\n"_s);
    repo.writeFile(u"src/app/main.cpp"_s, u"int main() {}\n"_s);
    repo.writeFile(u"src/app/view.cpp"_s, u"// view\n"_s);
    repo.writeFile(u"docs/old.md"_s, guide);
    repo.writeFile(u"lib/x.c"_s, u"int x;\n"_s);
    // The length is passed because the data holds NUL bytes: 8 bytes come before the first one and
    // 4 follow, 12 in all, while a QByteArray built from the pointer alone would stop after 8.
    repo.writeBytes(u"img/logo.png"_s, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x01", 12));
    repo.commitAll(u"first"_s);
    repo.writeFile(u"src/app/main.cpp"_s, u"int main() { return 0; }\n"_s);
    repo.git({u"mv"_s, u"docs/old.md"_s, u"docs/guide.md"_s});
    repo.git({u"rm"_s, u"-q"_s, u"lib/x.c"_s});
    repo.writeBytes(u"img/logo.png"_s, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x02", 12));
    repo.writeFile(u"CHANGES"_s, u"news\n"_s);
    repo.writeFile(u"src/app/util/helper.h"_s, u"#pragma once\n"_s);
    repo.commitAll(u"second"_s);
    const auto repository = Repository::make(repo.url(), false);
    const auto diff = commitDiff(repository->commit(u"HEAD"_s)->wrap(false), false, {}, true);
    for (DeltaLite& lite : diff->liteDeltas()) files.push_back(std::move(lite));
  }
};

class FileListControllerTest : public RepositoryDocumentTest {
 protected:
  FileListControllerTest() {
    QObject::connect(&controller, &FileListController::filterResultApplied, [this](bool animated) {
      ++applied;
      lastAnimated = animated;
    });
  }

  // Waits for the filter and grouping that the last change started.
  void settle() {
    // The pump past the throttle comes first: until the delayed work has begun, isFiltering() may
    // still be false and the second wait would end too soon.
    ASSERT_TRUE(pumpMainPastTimer(FileListController::kSelectionsThrottle * 2));
    ASSERT_TRUE(pumpMainUntil([&] { return !controller.isFiltering(); }));
  }

  // Declared before the controller, which holds a pointer to it: members are destroyed in reverse
  // order, so the state outlives its user. The tester likewise comes after the controller whose
  // model it watches.
  FileListFilterState state;
  FileListController controller{&state};
  QAbstractItemModelTester tester{controller.model(), QAbstractItemModelTester::FailureReportingMode::Fatal};
  int applied = 0;
  bool lastAnimated = false;
};

}  // namespace

TEST_F(FileListControllerTest, OutlinesARealCommitByFolder) {
  ChangedFilesRepo fixture;
  controller.setUnfilteredFileRepresentations(fixture.files);
  ASSERT_TRUE(pumpMainUntil([&] { return controller.model()->rowCount() > 0; }));
  settle();
  // Files directly in the root come first. A folder gets a group when it holds changed files
  // itself: src holds none, so its child reads "src / app", with U+2008 spaces round the slash,
  // and src/app/util is a group beside it, not below it. README and view.cpp are absent because
  // the second commit left them alone.
  const QStringList everything = {u"[(Root Path)]"_s,
                                  u"  CHANGES A"_s,
                                  u"[docs]"_s,
                                  u"  guide.md R"_s,
                                  u"[img]"_s,
                                  u"  logo.png M"_s,
                                  u"[lib]"_s,
                                  u"  x.c D"_s,
                                  u"[src\u2008/\u2008app]"_s,
                                  u"  main.cpp M"_s,
                                  u"[src\u2008/\u2008app\u2008/\u2008util]"_s,
                                  u"  helper.h A"_s};
  EXPECT_EQ(rows(*controller.model()), everything);
  EXPECT_EQ(state.allExtensions(), (std::set<QString>{u""_s, u"md"_s, u"png"_s, u"c"_s, u"cpp"_s, u"h"_s}));

  struct Case {
    const char* name;
    std::function<void()> filter;
    QStringList expected;
  };
  // " MAIN " is trimmed and compared without regard to case, so it finds main.cpp.
  const std::vector<Case> cases = {
      {"by name", [&] { state.setFilterText(u" MAIN "_s); }, {u"[src\u2008/\u2008app]"_s, u"  main.cpp M"_s}},
      {"by kind",
       [&] { state.setChangeTypes({FileListFilterState::ChangeType::removed}); },
       {u"[lib]"_s, u"  x.c D"_s}},
      {"by extension",
       [&] {
         // Clearing all first leaves exactly the two extensions set below: md finds guide.md, and
         // the empty one finds CHANGES.
         state.setAllExtensionsSelected(false);
         state.setExtensionSelected(u"md"_s, true);
         state.setExtensionSelected(u""_s, true);
       },
       {u"[(Root Path)]"_s, u"  CHANGES A"_s, u"[docs]"_s, u"  guide.md R"_s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.filter();
    ASSERT_TRUE(pumpMainUntil([&] { return rows(*controller.model()) == c.expected; }));
    EXPECT_TRUE(lastAnimated);
    state.reset();
    ASSERT_TRUE(pumpMainUntil([&] { return rows(*controller.model()) == everything; }));
  }
}

TEST_F(FileListControllerTest, APlaceholderWhenTheFilterHidesEveryFile) {
  ChangedFilesRepo fixture;
  controller.setUnfilteredFileRepresentations(fixture.files);
  settle();
  state.setFilterText(u"nothing-has-this-name"_s);
  ASSERT_TRUE(pumpMainUntil([&] { return controller.model()->isShowingPlaceholder(); }));
  EXPECT_TRUE(controller.isFilteringAll());
  EXPECT_EQ(rows(*controller.model()), (QStringList{u"[No Filter Results]"_s}));
  EXPECT_FALSE(lastAnimated);
  state.reset();
  ASSERT_TRUE(pumpMainUntil([&] { return !controller.model()->isShowingPlaceholder(); }));
  EXPECT_FALSE(lastAnimated);  // rebuilt, as the placeholder was shown
  EXPECT_EQ(controller.model()->rowCount(), 6);

  // An empty input differs from a filter that hides everything: there is nothing to filter out, so
  // the model has no rows at all.
  controller.setUnfilteredFileRepresentations({});
  ASSERT_TRUE(pumpMainUntil([&] { return controller.model()->rowCount() == 0; }));
  EXPECT_FALSE(controller.model()->isShowingPlaceholder());
}

TEST_F(FileListControllerTest, MoreThanTwentyNewFilesAreShownWithoutAnimation) {
  // Zero-padded names (f000.txt, f001.txt) make a shorter list a prefix of a longer one, so a
  // change of count adds or removes just the difference.
  const auto files = [](int count) {
    std::vector<AnyLiteDelta> list;
    for (int i = 0; i < count; ++i)
      list.push_back(
          DeltaLite(std::nullopt, File::withPath(u"f%1.txt"_s.arg(i, 3, 10, QChar(u'0'))), DeltaType::added));
    return list;
  };
  controller.setUnfilteredFileRepresentations(files(1));
  settle();
  const int before = applied;
  // Going from 1 to 21 files adds 20, which still animates; 21 to 42 adds 21 and does not. The
  // last step, 42 to 41, adds none, so its missing animation comes from the switch.
  controller.setUnfilteredFileRepresentations(files(21));
  ASSERT_TRUE(pumpMainUntil([&] { return applied > before && controller.data().size() == 21; }));
  EXPECT_TRUE(lastAnimated);
  controller.setUnfilteredFileRepresentations(files(42));
  ASSERT_TRUE(pumpMainUntil([&] { return controller.data().size() == 42; }));
  EXPECT_FALSE(lastAnimated);
  controller.setAnimationsEnabled(false);
  controller.setUnfilteredFileRepresentations(files(41));
  ASSERT_TRUE(pumpMainUntil([&] { return controller.data().size() == 41; }));
  EXPECT_FALSE(lastAnimated);
}

// Successive random file lists through the controller: after each settles,
// the outline is what a fresh build of the filtered list gives.
TEST_F(FileListControllerTest, SuccessiveFileListsEqualAFreshBuild) {
  std::mt19937 random(1228);
  std::vector<QString> universe;
  // Four folders with five names each give 20 paths; odd numbers end in .c and even ones in .h,
  // such as a/b/f3.c.
  for (const QString& folder : {u""_s, u"a"_s, u"a/b"_s, u"c"_s})
    for (int n = 0; n < 5; ++n)
      universe.push_back((folder.isEmpty() ? QString() : folder + u"/"_s) +
                         u"f%1.%2"_s.arg(n).arg(n % 2 ? u"c" : u"h"));
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE(step);
    std::vector<QString> paths = universe;
    std::shuffle(paths.begin(), paths.end(), random);
    // Keeps 1 to 20 of the shuffled paths. The list is never empty, so an empty outline can come
    // only from the filter.
    paths.resize(std::uniform_int_distribution<size_t>(1, universe.size())(random));
    std::vector<AnyLiteDelta> files;
    for (const QString& path : paths)
      files.push_back(DeltaLite(File::withPath(path), File::withPath(path),
                                random() % 2 ? DeltaType::added : DeltaType::modified));
    // Switches added files off or on at steps 4, 9, 14 and so on. While they are off, a list of
    // nothing but added files brings in the placeholder.
    if (step % 5 == 4) state.toggleChangeType(FileListFilterState::ChangeType::added);
    controller.setUnfilteredFileRepresentations(files);
    // The expectation filters and groups from scratch, while the controller has to get from its
    // previous outline to the new one. The state is read after the files are handed over, as its
    // list of extensions follows from them.
    const auto expected = DirectoryGroup::make(FileListFilterState::filterFileRepresentations(
        files, state.selectedExtensions(), state.filterText(), state.changeTypes()));
    FileListModel fresh;
    fresh.rebuild(expected, !files.empty() && expected.empty());
    ASSERT_TRUE(pumpMainUntil([&] { return rows(*controller.model()) == rows(fresh); }))
        << rows(*controller.model()).join(u'|').toStdString();
  }
}

TEST_F(FileListControllerTest, SelectionFollowsTheDocumentAndUserChoicesAreWrittenBack) {
  GitRepo repo;
  repo.commitFile(u"a.txt"_s, u"a\n"_s, u"first"_s);
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  ChangedFilesRepo fixture;
  controller.setUnfilteredFileRepresentations(fixture.files);
  settle();
  EXPECT_EQ(controller.currentDiffContext(), DiffContext::commit);  // no document yet
  controller.setChangesetContext(document);
  const DiffContext context = document->diffContext();
  EXPECT_EQ(controller.currentDiffContext(), context);

  SelectedRelativePaths paths;
  // gone/hidden.txt is not in the outline, so two of the three paths can be selected, yet it must
  // stay stored.
  paths[context] = QStringList{u"src/app/main.cpp"_s, u"gone/hidden.txt"_s, u"lib/x.c"_s};
  paths[DiffContext::stash] = QStringList{u"kept.txt"_s};
  document->setSelectedRelativePaths(paths);
  ASSERT_TRUE(pumpMainUntil([&] { return controller.selectionModel()->selectedIndexes().size() == 2; }));
  EXPECT_EQ(document->selectedRelativePaths(), paths);  // showing the selection wrote nothing back

  // A selection made through selectRows() changes what is shown and leaves the document's paths as
  // they were.
  controller.selectRows(QStringList{u"CHANGES"_s});
  EXPECT_EQ(controller.selectionModel()->selectedIndexes().size(), 1);
  EXPECT_EQ(document->selectedRelativePaths(), paths);

  // The user's selection, a folder row included: only files are stored,
  // under the current context only.
  const FileListModel& model = *controller.model();
  QItemSelection chosen;
  chosen.select(model.index(0, 0), model.index(0, 0));                                        // (Root Path)
  chosen.select(model.index(0, 0, model.index(1, 0)), model.index(0, 0, model.index(1, 0)));  // docs/guide.md
  chosen.select(model.index(0, 0, model.index(3, 0)), model.index(0, 0, model.index(3, 0)));  // lib/x.c
  // The view shares this selection model, so selecting here stands for a click. The old entries,
  // gone/hidden.txt included, are then replaced.
  controller.selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(document->selectedRelativePaths().value(context),
            (QStringList{u"docs/guide.md"_s, u"lib/x.c"_s}));
  EXPECT_EQ(document->selectedRelativePaths().value(DiffContext::stash), QStringList{u"kept.txt"_s});

  // A filter hides one of them: the other stays selected and nothing is
  // written back.
  state.setFilterText(u"x."_s);
  ASSERT_TRUE(pumpMainUntil([&] { return controller.data().size() == 1; }));
  ASSERT_EQ(controller.selectionModel()->selectedIndexes().size(), 1);
  EXPECT_EQ(document->selectedRelativePaths().value(context),
            (QStringList{u"docs/guide.md"_s, u"lib/x.c"_s}));
  int scrolled = 0;
  QObject::connect(&controller, &FileListController::scrollToRequested,
                   [&](const QModelIndex&) { ++scrolled; });
  // The handler is connected after the selection was checked, so the request counted here is one
  // sent later, from the event loop.
  ASSERT_TRUE(pumpMainUntil([&] { return scrolled > 0; }));
}

TEST_F(FileListControllerTest, TheOutlineViewKeepsEveryFolderExpanded) {
  FileListOutlineView view(&controller);
  view.resize(320, 400);
  view.show();
  ChangedFilesRepo fixture;
  controller.setUnfilteredFileRepresentations(fixture.files);
  ASSERT_TRUE(pumpMainUntil([&] { return controller.model()->rowCount() == 6; }));
  const auto allExpanded = [&] {
    for (int g = 0; g < controller.model()->rowCount(); ++g)
      if (!view.isExpanded(controller.model()->index(g, 0))) return false;
    return true;
  };
  EXPECT_TRUE(allExpanded());
  state.setChangeTypes({FileListFilterState::ChangeType::added});
  ASSERT_TRUE(pumpMainUntil([&] { return controller.model()->rowCount() == 2; }));
  state.reset();
  ASSERT_TRUE(pumpMainUntil([&] { return controller.model()->rowCount() == 6; }));
  // The four missing groups come back as animated insertions, not a rebuild, so the view has to
  // expand them as they arrive.
  EXPECT_TRUE(lastAnimated);
  EXPECT_TRUE(allExpanded());
  // QAbstractItemView::setModel() gives a view a selection model of its own, so the shared one has
  // to be set after it.
  EXPECT_EQ(view.selectionModel(), controller.selectionModel());
}
