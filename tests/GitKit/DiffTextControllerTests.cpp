#include "GitCore/repository/PublisherOperators.h"
#include "GitKit/difftext/DeltaRichTextManager.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/difftext/DiffTextDocument.h"
#include "GitKit/difftext/DiffTextUpdatable.h"
#include "GitKit/difftext/FooterAttribute.h"
#include "GitKit/difftext/IncrementalDiffTextUpdate.h"
#include "GitKit/difftext/RawAction.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/text/TextStorage.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <ostream>
#include <random>

using platform::AttributedString;
using platform::TextRange;
using platform::ui::TextStorage;
using vantry::test::S;

namespace vantry {

namespace {

// The owner of the controller: a text storage of the fixture's, shown while
// `hasTextView`.
class FakeOwner : public DiffTextUpdatable {
 public:
  explicit FakeOwner(TextStorage& storage) : m_storage(storage) {}

  bool wantsFullReload() override { return wantsFull; }
  TextStorage* textStorage() override { return hasTextView ? &m_storage : nullptr; }
  void moveToBeginningOfDocument() override { scrolledAfter.push_back(updates); }
  void diffTextDidUpdate() override {
    ++updates;
    if (onUpdate) onUpdate();
  }

  bool wantsFull = false;
  bool hasTextView = true;
  int updates = 0;
  std::vector<int> scrolledAfter;  // the update count at each scroll to the top
  std::function<void()> onUpdate;

 private:
  TextStorage& m_storage;
};

class FakeDocument : public DiffTextDocument {
 public:
  std::shared_ptr<DeltaRichTextManager> richTextManager() const override { return manager; }
  int maxVisibleLineCount() const override { return lines; }
  // Hands out a source that `refresh` feeds while it is subscribed to.
  platform::Publisher<platform::Notification> refreshPublisher(RefreshTrigger trigger) override {
    askedTrigger = trigger;
    return platform::Publisher<platform::Notification>([this](auto callback) {
      refresh = callback;
      return platform::Subscription([this] { refresh = nullptr; });
    });
  }

  std::optional<RefreshTrigger> askedTrigger;
  std::function<void(const platform::Notification&)> refresh;

  std::shared_ptr<DeltaRichTextManager> manager =
      std::make_shared<DeltaRichTextManager>(std::weak_ptr<RepositoryController>());
  int lines = 70;
};

// A delta of `path` whose `lines` lines all changed, `version` telling its
// contents apart from other versions of the file.
Delta changed(const QString& path, int lines, int version = 0) {
  QByteArray oldText, newText;
  for (int i = 0; i < lines; ++i) {
    oldText += "line " + QByteArray::number(i) + "\n";
    newText += "line " + QByteArray::number(i) + " v" + QByteArray::number(version) + "\n";
  }
  return test::bufferDelta(oldText, newText, path);
}

// What matters of a diff text, run by run of "deltaAndHeader": each delta's
// stretch with its delta, and between them what stands there ("footer" for
// a separator).
struct Shape {
  QString string;
  std::vector<std::string> runs;  // "path 0+120", "footer 120+1"
  std::vector<Delta> deltas;
};

// Deltas in failure messages: path and patch digest.
std::vector<std::string> names(const std::vector<Delta>& deltas) {
  std::vector<std::string> result;
  for (const Delta& delta : deltas)
    result.push_back((delta.displayPath() + QLatin1Char('/') + delta.patch.hashString.left(8)).toStdString());
  return result;
}

Shape shape(const AttributedString& text) {
  Shape result{text.string(), {}, {}};
  for (qsizetype position = 0; position < text.length();) {
    TextRange run;
    const auto delta =
        text.attribute(deltaAndHeaderAttribute(), position, &run, {position, text.length() - position})
            .as<Delta>();
    const QString where = S(" %1+%2").arg(run.location).arg(run.length);
    if (delta) {
      result.runs.push_back((delta->displayPath() + where).toStdString());
      result.deltas.push_back(*delta);
    } else {
      const bool footer = run.length == 1 && text.attribute(footerAttribute(), position);
      result.runs.push_back(((footer ? S("footer") : S("stray")) + where).toStdString());
    }
    position = run.end();
  }
  return result;
}

// The text a one-pass build of `deltas` makes: each delta's own text, one
// footer between two of them.
AttributedString onePass(const std::vector<Delta>& deltas) {
  AttributedString text;
  for (const Delta& delta : deltas) {
    if (!text.isEmpty()) text.append(footerString());
    text.append(test::textOf(test::built(delta)));
  }
  return text;
}

// The text that an update with every text of `deltas` in `manager`'s cache
// makes of them: a rebuild in one pass, by a controller of its own. The
// very same texts, as a text's blocks are told apart by their identity.
AttributedString builtAtOnce(const std::vector<Delta>& deltas,
                             const std::shared_ptr<DeltaRichTextManager>& manager) {
  EXPECT_TRUE(manager->cachedRichTexts(deltas));
  TextStorage storage;
  const auto owner = std::make_shared<FakeOwner>(storage);
  const auto document = std::make_shared<FakeDocument>();
  document->manager = manager;
  const auto controller =
      DiffTextController::make(document, owner, {}, true, [&] { return test::shared(deltas); });
  controller->setNeedsUpdate();
  EXPECT_TRUE(test::pumpMainUntil([&] { return !controller->isUpdating(); }));
  EXPECT_EQ(owner->updates, 1) << "one pass";
  return storage.attributedString();
}

// Counts the turns of the main loop: each item of the main queue comes as
// a call event to the application object.
class TurnCounter : public QObject {
 public:
  TurnCounter() { QCoreApplication::instance()->installEventFilter(this); }
  ~TurnCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
  TurnCounter(const TurnCounter&) = delete;
  TurnCounter& operator=(const TurnCounter&) = delete;

  int turns() const { return m_turns; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall) ++m_turns;
    return false;
  }

 private:
  int m_turns = 0;
};

class DiffTextControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { make(); }
  void TearDown() override { EXPECT_TRUE(test::pumpMainUntilPoolIdle()); }

  void make() {
    controller = DiffTextController::make(document, owner, RefreshTrigger(), true,
                                          [this] { return test::shared(deltas); });
    QObject::connect(controller.get(), &DiffTextController::representedDeltasDidChange,
                     [this] { ++representedChanges; });
  }
  // A new document, owner and controller over an empty text.
  void makeAfresh() {
    document = std::make_shared<FakeDocument>();
    owner = std::make_shared<FakeOwner>(storage);
    storage.setAttributedString(AttributedString());
    make();
  }
  // Runs one update to its end.
  void update() {
    controller->setNeedsUpdate();
    ASSERT_TRUE(test::pumpMainUntil([&] { return !controller->isUpdating(); }));
  }
  // The text holds exactly the represented deltas, each where the range
  // cache finds it.
  void expectInStep() {
    const AttributedString& text = storage.attributedString();
    const Shape now = shape(text);
    EXPECT_EQ(names(now.deltas), names(controller->representedDeltas()));
    for (qsizetype position = 0; position < text.length();) {
      TextRange run;
      const auto delta =
          text.attribute(deltaAndHeaderAttribute(), position, &run, {position, text.length() - position})
              .as<Delta>();
      if (delta) {
        EXPECT_EQ(controller->deltaRangeCache().deltaRange(*delta, text), run);
      }
      position = run.end();
    }
  }
  void expectShows(const std::vector<Delta>& expected) {
    const Shape now = shape(storage.attributedString());
    const Shape wanted = shape(onePass(expected));
    EXPECT_EQ(now.runs, wanted.runs);
    EXPECT_TRUE(now.string == wanted.string);
    EXPECT_TRUE(now.deltas == wanted.deltas);
    EXPECT_EQ(names(controller->representedDeltas()), names(expected));
    EXPECT_TRUE(controller->representedDeltas() == expected);
  }

  TextStorage storage;
  std::shared_ptr<FakeDocument> document = std::make_shared<FakeDocument>();
  std::shared_ptr<FakeOwner> owner = std::make_shared<FakeOwner>(storage);
  std::vector<Delta> deltas;
  std::shared_ptr<DiffTextController> controller;
  int representedChanges = 0;
};

TEST_F(DiffTextControllerTest, RebuildsInOnePassWhenEveryTextIsAtHandElseEditsDeltaByDelta) {
  struct Case {
    const char* name;
    int linesEach;
    bool cached;
    bool withDocument;
    bool onePass;
  };
  const std::vector<Case> cases = {
      // Each changed line is a deletion and an addition: 3 * 2 * 11 = 66.
      {"as many lines as the window shows", 11, false, true, true},
      {"more lines than the window shows", 12, false, true, false},
      {"more lines, all cached", 12, true, true, true},
      {"no document, few lines", 11, false, false, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    makeAfresh();
    representedChanges = 0;
    if (!test.withDocument)
      controller = DiffTextController::make({}, owner, {}, true, [this] { return test::shared(deltas); });
    deltas = {changed(S("a"), test.linesEach), changed(S("b"), test.linesEach),
              changed(S("c"), test.linesEach)};
    if (test.cached) {
      for (const Delta& delta : deltas) document->manager->richText(delta, [] { return false; });
    }
    const qsizetype costBefore = document->manager->cache().totalCost();
    update();
    expectShows(deltas);
    if (test.onePass) {
      EXPECT_EQ(owner->updates, 1);
      EXPECT_TRUE(owner->scrolledAfter.empty());
      // Texts built for a one-pass rebuild are not cached.
      EXPECT_EQ(document->manager->cache().totalCost(), costBefore);
      EXPECT_TRUE(controller->deltaRangeCache().isEmpty());
    } else {
      // The first file goes alone; the owner hears once of each turn.
      EXPECT_GE(owner->updates, 2);
      EXPECT_LE(owner->updates, 3);
      EXPECT_EQ(owner->scrolledAfter, std::vector<int>{0});
      EXPECT_EQ(representedChanges, 3);
      EXPECT_TRUE(document->manager->cachedRichTexts(deltas));
    }
    test::pumpMainUntilPoolIdle();
  }
}

TEST_F(DiffTextControllerTest, WithoutDocumentOrCacheALargeDiffIsLeftAlone) {
  deltas = {changed(S("a"), 80)};
  document->manager = nullptr;
  update();
  EXPECT_EQ(storage.length(), 0);
  EXPECT_EQ(owner->updates, 0);

  // An empty list always rebuilds: the text and the shown deltas empty.
  document->manager = std::make_shared<DeltaRichTextManager>(std::weak_ptr<RepositoryController>());
  update();
  ASSERT_EQ(controller->representedDeltas().size(), 1u);
  deltas.clear();
  update();
  expectShows({});
  EXPECT_TRUE(controller->deltaRangeCache().isEmpty());
}

// Lists of files in display order, each file present or not and in one of
// three versions, some with many lines: each update must leave the text a
// one-pass build of the list would make, agreeing with the shown deltas
// after every single edit.
TEST_F(DiffTextControllerTest, GeneratedListsLeaveTheTextAOnePassBuildWouldMake) {
  std::mt19937 random(20261227);
  const int files = 8;
  std::vector<std::vector<Delta>> versions(files);
  for (int file = 0; file < files; ++file)
    for (int version = 0; version < 3; ++version)
      versions[size_t(file)].push_back(changed(S("f%1").arg(file), 2 + 9 * ((file + version) % 4), version));
  owner->onUpdate = [&] { expectInStep(); };
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE(step);
    deltas.clear();
    for (int file = 0; file < files; ++file) {
      if (std::uniform_int_distribution<int>(0, 9)(random) < 6)
        deltas.push_back(versions[size_t(file)][size_t(std::uniform_int_distribution<int>(0, 2)(random))]);
    }
    update();
    expectShows(deltas);
    expectInStep();
  }
}

// Generated lists of files, each update going step by step over several
// turns of the main thread: the text it leaves is, attribute for attribute,
// the one a build at once of the same list makes, whatever the text showed
// before and whichever texts were cached. The first step goes alone and no
// turn applies more than a few; each turn edits the storage once, for all
// its steps, and tells the owner once, after them.
TEST_F(DiffTextControllerTest, AChainedUpdateLeavesExactlyTheTextOfABuildAtOnce) {
  struct Case {
    const char* name;
    int files;
    int maxLines;
    bool fromOtherVersions;
    int cachedInTen;
  };
  const std::vector<Case> cases = {
      {"many small files onto an empty text", 40, 12, false, 0},
      {"a few large files onto an empty text", 6, 150, false, 0},
      {"onto a text of other versions", 30, 40, true, 0},
      {"onto other versions, some texts cached", 30, 40, true, 5},
  };
  std::mt19937 random(20270114);
  const auto pick = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    makeAfresh();
    std::vector<std::vector<Delta>> versions(size_t(test.files));
    for (int file = 0; file < test.files; ++file)
      for (int version = 0; version < 3; ++version)
        versions[size_t(file)].push_back(
            changed(S("f%1").arg(file, 2, 10, QLatin1Char('0')), 2 + pick(test.maxLines), version));
    const auto generated = [&] {
      std::vector<Delta> list;
      for (const std::vector<Delta>& file : versions)
        if (pick(10) < 7) list.push_back(file[size_t(pick(3))]);
      return list;
    };
    if (test.fromOtherVersions) {
      deltas = generated();
      update();
    }
    const std::vector<Delta> fresh = generated();
    for (const Delta& delta : fresh)
      if (pick(10) < test.cachedInTen) document->manager->richText(delta, [] { return false; });
    ASSERT_FALSE(document->manager->cachedRichTexts(fresh)) << "not a rebuild in one pass";
    const size_t steps = rawActions(controller->representedDeltas(), fresh).size();

    TurnCounter counter;
    std::vector<int> turnOfStep;
    std::vector<int> turnOfNotice;
    std::vector<int> turnOfEdit;
    // A notice follows every step of its turn.
    std::vector<size_t> stepsBeforeNotice;
    const QMetaObject::Connection stepWatch =
        QObject::connect(controller.get(), &DiffTextController::representedDeltasDidChange,
                         [&] { turnOfStep.push_back(counter.turns()); });
    const QMetaObject::Connection editWatch =
        QObject::connect(&storage, &TextStorage::edited, [&] { turnOfEdit.push_back(counter.turns()); });
    owner->onUpdate = [&] {
      turnOfNotice.push_back(counter.turns());
      stepsBeforeNotice.push_back(turnOfStep.size());
    };
    deltas = fresh;
    update();
    owner->onUpdate = nullptr;
    QObject::disconnect(stepWatch);
    QObject::disconnect(editWatch);
    EXPECT_TRUE(test::sameText(storage.attributedString(), builtAtOnce(fresh, document->manager)));
    EXPECT_EQ(names(controller->representedDeltas()), names(fresh));
    expectInStep();

    ASSERT_EQ(turnOfStep.size(), steps);
    // The turns that applied steps, each once in order: every one edited
    // the storage once and told the owner once, after its last step.
    std::vector<int> stepTurns = turnOfStep;
    stepTurns.erase(std::unique(stepTurns.begin(), stepTurns.end()), stepTurns.end());
    EXPECT_EQ(turnOfNotice, stepTurns);
    EXPECT_EQ(turnOfEdit, stepTurns);
    for (size_t notice = 0; notice < turnOfNotice.size(); ++notice) {
      const size_t stepsThen = size_t(std::count_if(turnOfStep.begin(), turnOfStep.end(),
                                                    [&](int turn) { return turn <= turnOfNotice[notice]; }));
      EXPECT_EQ(stepsBeforeNotice[notice], stepsThen);
    }
    std::vector<size_t> stepsPerTurn;
    for (size_t step = 0; step < turnOfStep.size(); ++step) {
      if (step == 0 || turnOfStep[step] != turnOfStep[step - 1]) stepsPerTurn.push_back(0);
      ++stepsPerTurn.back();
    }
    ASSERT_GE(stepsPerTurn.size(), 2u);
    EXPECT_EQ(stepsPerTurn.front(), 1u);
    EXPECT_LE(*std::max_element(stepsPerTurn.begin(), stepsPerTurn.end()), kDiffTextStepsPerTurn);
    ASSERT_TRUE(test::pumpMainUntilPoolIdle());
  }
}

// However far the update before has come, a newer one stops it, within
// its turn too: every step after it came is one of the newer update's own,
// and the text ends as a build at once of the newer list makes it.
TEST_F(DiffTextControllerTest, ASupersedingUpdateStopsTheChainBeforeIt) {
  std::vector<Delta> first;
  for (int file = 0; file < 24; ++file)
    first.push_back(changed(S("f%1").arg(file, 2, 10, QLatin1Char('0')), 30));
  const std::vector<Delta> second = {first[0], changed(S("f05"), 30, 1), changed(S("g"), 30)};
  for (const int cutAfter : {1, 2, 5, 12}) {
    SCOPED_TRACE(cutAfter);
    makeAfresh();
    deltas = first;
    int steps = 0;
    std::optional<size_t> newerSteps;
    size_t stepsAfter = 0;
    const QMetaObject::Connection watch =
        QObject::connect(controller.get(), &DiffTextController::representedDeltasDidChange, [&] {
          if (newerSteps) {
            ++stepsAfter;
            return;
          }
          if (++steps != cutAfter) return;
          deltas = second;
          controller->setNeedsUpdate();
          newerSteps = rawActions(controller->representedDeltas(), second).size();
        });
    update();
    QObject::disconnect(watch);
    ASSERT_TRUE(newerSteps);
    EXPECT_EQ(stepsAfter, *newerSteps);
    EXPECT_TRUE(test::sameText(storage.attributedString(), builtAtOnce(second, document->manager)));
    expectInStep();
    ASSERT_TRUE(test::pumpMainUntilPoolIdle());
  }
}

TEST_F(DiffTextControllerTest, OnlyWhenAskedItUpdatesOnTheDocumentsRefreshes) {
  EXPECT_FALSE(document->askedTrigger);
  EXPECT_FALSE(document->refresh);

  controller = DiffTextController::make(document, owner, RefreshTrigger::fileStatusChange, false,
                                        [this] { return test::shared(deltas); });
  EXPECT_EQ(document->askedTrigger, RefreshTrigger::fileStatusChange);
  ASSERT_TRUE(document->refresh);
  deltas = {changed(S("a"), 2)};
  document->refresh(platform::Notification{});
  EXPECT_TRUE(controller->isUpdating());
  ASSERT_TRUE(test::pumpMainUntil([&] { return !controller->isUpdating(); }));
  expectShows(deltas);

  controller.reset();
  EXPECT_FALSE(document->refresh);
}

TEST_F(DiffTextControllerTest, TheSelectedPathsNarrowTheDiff) {
  const Delta a = changed(S("a"), 2);
  const Delta moved = test::pathDelta(S("old/b"), S("new/b"), DeltaType::renamed);
  const Delta c = changed(S("c"), 2);
  deltas = {a, moved, c};
  struct Case {
    const char* name;
    QStringList selected;
    std::vector<Delta> shown;
  };
  const std::vector<Case> cases = {
      {"nothing selected: every file", {}, {a, moved, c}},
      {"one file", {S("c")}, {c}},
      {"a renamed file by its old path", {S("old/b")}, {moved}},
      {"a renamed file by its new path", {S("new/b"), S("a")}, {a, moved}},
      {"no file matches", {S("zzz")}, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    controller->setSelectedRelativePaths(test.selected);
    EXPECT_EQ(names(controller->deltasToShow()), names(test.shown));
    update();
    expectShows(test.shown);
  }

  // The same list starts no update; the same paths in another order do.
  controller->setSelectedRelativePaths({S("a"), S("c")});
  ASSERT_TRUE(test::pumpMainUntil([&] { return !controller->isUpdating(); }));
  controller->setSelectedRelativePaths({S("a"), S("c")});
  EXPECT_FALSE(controller->isUpdating());
  controller->setSelectedRelativePaths({S("c"), S("a")});
  EXPECT_TRUE(controller->isUpdating());
}

TEST_F(DiffTextControllerTest, OfTwoUpdatesInARowOnlyTheSecondEdits) {
  deltas = {changed(S("a"), 2)};
  int edits = 0;
  QObject::connect(&storage, &TextStorage::edited, [&] { ++edits; });
  controller->setNeedsUpdate();
  controller->setNeedsUpdate();
  ASSERT_TRUE(test::pumpMainUntil([&] { return !controller->isUpdating(); }));
  EXPECT_EQ(owner->updates, 1);
  EXPECT_EQ(edits, 1);
  expectShows(deltas);
}

TEST_F(DiffTextControllerTest, AnUpdateArrivingDuringABuildStopsTheOneBefore) {
  const Delta a = changed(S("a"), 30), b = changed(S("b"), 30), c = changed(S("c"), 30),
              d = changed(S("d"), 30);
  const Delta e = changed(S("e"), 30);
  deltas = {a, b, c, d};
  bool arrived = false;
  owner->onUpdate = [&] {
    expectInStep();
    if (arrived) return;
    // After the first insertion, while the first update waits to go on.
    arrived = true;
    deltas = {a, e};
    controller->setNeedsUpdate();
  };
  update();
  ASSERT_TRUE(test::pumpMainUntilPoolIdle());
  expectShows({a, e});
  // The first update built nothing after the second one came.
  for (const Delta& dropped : {b, c, d}) EXPECT_FALSE(document->manager->cache().value(dropped.deltaKey()));
}

// Texts are built ahead of their turn, several at once, and applied several
// in one turn of the main thread; only those whose turn came before the cut
// are kept, so an update cut short keeps none it built ahead.
TEST_F(DiffTextControllerTest, ACutShortUpdateKeepsOnlyTheTextsItShowed) {
  std::vector<Delta> first;
  for (int file = 0; file < 16; ++file)
    first.push_back(changed(S("f%1").arg(file, 2, 10, QLatin1Char('0')), 40));
  const Delta other = changed(S("other"), 40);
  deltas = first;
  int insertions = 0;
  const QMetaObject::Connection watch =
      QObject::connect(controller.get(), &DiffTextController::representedDeltasDidChange, [&] {
        expectInStep();
        if (++insertions != 3) return;
        deltas = {first[0], other};
        controller->setNeedsUpdate();
      });
  update();
  QObject::disconnect(watch);
  ASSERT_TRUE(test::pumpMainUntilPoolIdle());
  expectShows({first[0], other});
  for (size_t file = 0; file < first.size(); ++file) {
    SCOPED_TRACE(file);
    EXPECT_EQ(bool(document->manager->cache().value(first[file].deltaKey())), file < 3);
  }
  EXPECT_TRUE(document->manager->cache().value(other.deltaKey()));
}

TEST_F(DiffTextControllerTest, AConflictedFileOrTheOwnersWishStartsTheUpdateFromAnEmptyText) {
  const Delta conflicted = test::pathDelta(S("x"), S("x"), DeltaType::conflicted);
  const Delta big = changed(S("big"), 80);
  struct Case {
    const char* name;
    std::vector<Delta> before;
    bool wantsFull;
    bool cleared;
  };
  const std::vector<Case> cases = {
      {"a conflicted file shown", {conflicted, big}, false, true},
      {"the owner wants it", {big}, true, true},
      {"neither", {big}, false, false},
  };
  int version = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    deltas = test.before;
    update();
    ASSERT_EQ(names(controller->representedDeltas()), names(test.before));
    owner->wantsFull = test.wantsFull;
    owner->updates = 0;
    owner->scrolledAfter.clear();
    std::optional<qsizetype> firstLength;
    owner->onUpdate = [&] {
      if (!firstLength) firstLength = storage.length();
    };
    // A text not cached yet, so that the update goes delta by delta.
    deltas = {big, changed(S("more"), 40, ++version)};
    update();
    expectShows(deltas);
    EXPECT_EQ(firstLength == 0, test.cleared);
    // From an empty text the view goes to the top once, after the first edit.
    EXPECT_EQ(owner->scrolledAfter, test.cleared ? std::vector<int>{1} : std::vector<int>{});
    owner->onUpdate = nullptr;
    owner->wantsFull = false;
  }
}

TEST_F(DiffTextControllerTest, AnOwnerGoneDuringTheUpdateStopsTheEditsAndNothingFails) {
  deltas = {changed(S("a"), 30), changed(S("b"), 30), changed(S("c"), 30)};
  owner->onUpdate = [&] {
    owner->onUpdate = nullptr;
    platform::DispatchQueue::main().async([&] { owner.reset(); });
  };
  update();
  ASSERT_TRUE(test::pumpMainUntilPoolIdle());
  EXPECT_EQ(owner, nullptr);
  // The text kept what was shown when the owner went, and the shown deltas
  // agree with it.
  const Shape now = shape(storage.attributedString());
  EXPECT_EQ(names(now.deltas), names(controller->representedDeltas()));
  EXPECT_LT(now.deltas.size(), 3u);
  EXPECT_TRUE(controller->needsFullReload());
}

TEST_F(DiffTextControllerTest, ATextViewGoneSkipsTheEditsAndKeepsTheShownDeltas) {
  deltas = {changed(S("a"), 40), changed(S("b"), 40)};
  owner->hasTextView = false;
  update();
  EXPECT_EQ(storage.length(), 0);
  EXPECT_TRUE(controller->representedDeltas().empty());
  EXPECT_EQ(owner->updates, 2);
  EXPECT_EQ(owner->scrolledAfter, std::vector<int>{0});
}

// Past the cap no file is added, but a shown file that changed still shows
// its new diff.
TEST_F(DiffTextControllerTest, AtTheCapAChangedFileIsStillReplaced) {
  std::vector<Delta> full;
  for (size_t i = 0; i < kMaxRepresentedDeltas; ++i) {
    full.push_back(test::pathDelta(S("f%1").arg(i, 3, 10, QLatin1Char('0')),
                                   S("f%1").arg(i, 3, 10, QLatin1Char('0')), DeltaType::modified, 0100644,
                                   0100755));
    document->manager->richText(full.back(), [] { return false; });
  }
  deltas = full;
  update();  // all cached: one pass
  ASSERT_EQ(controller->representedDeltas().size(), kMaxRepresentedDeltas);

  // More lines than the window shows, so that the update goes delta by delta
  // (a one-pass build shows every delta).
  const Delta fresh = changed(S("aaa"), 40);
  const Delta changedLast = changed(S("f499"), 40);
  deltas = full;
  deltas.insert(deltas.begin(), fresh);
  deltas.back() = changedLast;
  update();
  std::vector<Delta> expected = full;
  expected.back() = changedLast;
  expectShows(expected);
}

using RepositoryDiffTextTest = test::RepositoryDocumentTest;

TEST_F(RepositoryDiffTextTest, TheDocumentsTextCacheServesItsDiffTextControllers) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("a\n"), S("first"));
  const std::shared_ptr<RepositoryDocument> document = makeDocument(repo.url());
  EXPECT_EQ(document->richTextManager(), nullptr);
  ASSERT_TRUE(test::pumpMainUntil([&] { return document->repositoryController()->repository() != nullptr; }));
  const std::shared_ptr<DeltaRichTextManager> manager = document->richTextManager();
  ASSERT_NE(manager, nullptr);

  TextStorage storage;
  const auto owner = std::make_shared<FakeOwner>(storage);
  const std::vector<Delta> deltas = {changed(S("a.txt"), 80)};
  const auto controller =
      DiffTextController::make(document, owner, {}, true, [&] { return test::shared(deltas); });
  controller->setNeedsUpdate();
  ASSERT_TRUE(test::pumpMainUntil([&] { return !controller->isUpdating(); }));
  EXPECT_EQ(names(controller->representedDeltas()), names(deltas));
  EXPECT_TRUE(manager->cachedRichTexts(deltas));
  EXPECT_TRUE(test::pumpMainUntilPoolIdle());
}

}  // namespace
}  // namespace vantry
