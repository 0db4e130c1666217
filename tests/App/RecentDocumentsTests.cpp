#include "app/documents/RecentComparisons.h"
#include "app/welcome/RecentDocuments.h"
#include "app/welcome/WelcomeWindow.h"
#include "tests/App/AppTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantry::app;
using namespace vantry::app::test;

namespace {

QList<RecentDocument> items(std::initializer_list<const char*> paths) {
  QList<RecentDocument> documents;
  for (const char* path : paths) documents.append({QUrl::fromLocalFile(QString::fromLatin1(path))});
  return documents;
}

QString idOf(const char* path) { return QStringLiteral("url:") + QString::fromLatin1(path); }

}  // namespace

TEST(RecentDocuments, SelectionRule) {
  struct Case {
    const char* name;
    QList<RecentDocument> first;
    std::optional<QString> select;
    QList<RecentDocument> then;
    std::optional<QString> expected;
  };
  const std::vector<Case> cases = {
      {"an empty list selects nothing", {}, std::nullopt, {}, std::nullopt},
      {"a list selects its first item", {}, std::nullopt, items({"/a", "/b", "/c"}), idOf("/a")},
      {"a moved selection stays", items({"/a", "/b"}), idOf("/b"), items({"/b", "/a"}), idOf("/b")},
      {"a vanished selection stays stored", items({"/a", "/b"}), idOf("/b"), items({"/a"}), idOf("/b")},
      {"an empty list keeps the selection", items({"/a"}), std::nullopt, {}, idOf("/a")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecentDocuments model(c.first);
    if (c.select) model.setSelected(c.select);
    model.setRecentDocuments(c.then);
    EXPECT_EQ(model.selected(), c.expected);
  }
}

TEST(RecentDocuments, ClearingTheSelectionSelectsTheFirstItem) {
  RecentDocuments model(items({"/a", "/b"}));
  model.setSelected(idOf("/b"));
  model.setSelected(std::nullopt);
  EXPECT_EQ(model.selected(), idOf("/a"));
}

TEST(WelcomeWindow, ListsRecentDocumentsAndOpensTheSelectedOne) {
  ControllerFixture fixture;
  fixture.controller->finishLaunching();
  auto* window = new WelcomeWindow(*fixture.controller);
  EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("WelcomeNoRecentFiles"))->isVisibleTo(window));

  fixture.controller->noteNewRecentDocumentUrl(fixture.file(QStringLiteral("a.txt")));
  fixture.controller->noteNewRecentDocumentUrl(fixture.file(QStringLiteral("b.txt")));
  auto* list = window->findChild<QListWidget*>(QStringLiteral("WelcomeRecentList"));
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->currentRow(), 1) << "the first item listed stays selected as it moves down";
  EXPECT_EQ(window->recentDocuments().selected(),
            QStringLiteral("url:") + fixture.file(QStringLiteral("a.txt")).path());

  window->recentDocuments().setSelected(QStringLiteral("url:/nowhere"));
  window->openSelected();
  EXPECT_TRUE(fixture.controller->documents().empty()) << "a selection that names no item opens nothing";

  list->setCurrentRow(0);
  QTest::keyClick(window, Qt::Key_Return);
  ASSERT_EQ(fixture.controller->documents().size(), 1u);
  EXPECT_EQ(dynamic_cast<RecordingComparison*>(fixture.controller->documents().front().get())->files(),
            QList<QUrl>{fixture.file(QStringLiteral("b.txt"))});
  delete window;
}

// A clearing is followed by a fresh read of the list, which is where the
// controller tidies what the cleared items left behind.
TEST(WelcomeWindow, ReadsTheListAgainWhenItIsCleared) {
  ControllerFixture fixture;
  auto* window = new WelcomeWindow(*fixture.controller);
  fixture.controller->noteNewRecentDocumentUrl(fixture.file(QStringLiteral("a.txt")));
  ASSERT_EQ(window->recentDocuments().recentDocuments().size(), 1);
  // Changed behind the controller's back: only a new read can see it.
  fixture.defaults.remove(QStringLiteral("recentDocumentURLs"));
  EXPECT_EQ(window->recentDocuments().recentDocuments().size(), 1);
  Q_EMIT fixture.controller->recentDocumentsCleared();
  EXPECT_TRUE(window->recentDocuments().recentDocuments().isEmpty());
  delete window;
}

TEST(RecentDocuments, OnlyComparisonsAreRecorded) {
  ControllerFixture fixture;
  platform::ui::Document session;
  session.setFileUrl(fixture.file(QStringLiteral("session")));
  fixture.controller->noteNewRecentDocument(&session);
  RecordingComparison comparison;
  comparison.setFileUrl(fixture.file(QStringLiteral("kept.vantry")));
  fixture.controller->noteNewRecentDocument(&comparison);
  EXPECT_EQ(fixture.controller->recentDocumentUrls(),
            QList<QUrl>{fixture.file(QStringLiteral("kept.vantry"))});
}

TEST(RecentDocuments, ReadingTheListDropsKeptComparisonsThatAreNoLongerOnIt) {
  ControllerFixture fixture;
  const QString kept = RecentComparisons::folder() + QStringLiteral("/stale");
  ASSERT_TRUE(QDir().mkpath(kept + QStringLiteral("/a.vantry")));
  fixture.controller->recentDocumentUrls();
  EXPECT_FALSE(QFileInfo::exists(kept));
}
