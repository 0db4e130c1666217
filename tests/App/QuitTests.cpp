#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/LocalChangesClient.h"
#include "GitKit/document/LocalChangesDiffTextContainerOwner.h"
#include "GitKit/document/RepositoryDocument.h"
#include "handoff/HandoffConnection.h"
#include "handoff/HandoffListener.h"
#include "handoff/MergeToolMetaData.h"
#include "handoff/SessionFolderHold.h"
#include "platform/ui/document/Document.h"
#include "platform/ui/document/WindowController.h"
#include "tests/App/AppRepositoryFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace vantry::app::test {
namespace {

using namespace std::chrono_literals;
using vantry::test::pumpMainUntil;

bool listening() { return HandoffConnection::listenerState() == HandoffConnection::ListenerState::listening; }

// The application as main() runs it: listening on the hand-off socket,
// launched, its welcome window up and no other window of earlier tests
// shown.
class Quitting : public AppRepositoryFixture {
 protected:
  void SetUp() override {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible()) window->hide();
    AppRepositoryFixture::SetUp();
    delegate->listen();
    ASSERT_TRUE(pumpMainUntil([&] { return welcome() && welcome()->isVisible(); }));
    ASSERT_TRUE(listening());
  }

  QWidget* welcome() const { return delegate->welcomeWindow(); }

  // Runs the event loop as main() does, with `user` acting on its first
  // turn: the loop's exit code, or none when it still ran after `timeout`.
  static std::optional<int> runApplication(const std::function<void()>& user,
                                           std::chrono::milliseconds timeout = 20s) {
    // As main() has it: Qt's own rule for the last window does not apply.
    const bool qtQuits = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    QTimer::singleShot(0, user);
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
      timedOut = true;
      QCoreApplication::exit(-1);
    });
    deadline.start(timeout);
    const int code = QApplication::exec();
    QApplication::setQuitOnLastWindowClosed(qtQuits);
    return timedOut ? std::nullopt : std::optional<int>(code);
  }

  // A document with unsaved changes in a window with the application's
  // menus, as a document of the controller.
  std::shared_ptr<platform::ui::Document> editedDocument() {
    auto document = std::make_shared<platform::ui::Document>();
    document->addWindowController(
        std::make_unique<platform::ui::WindowController>(std::make_unique<QMainWindow>()));
    document->updateChangeCount(platform::ui::Document::ChangeType::done);
    fixture.controller->addDocument(document);
    document->showWindows();
    return document;
  }
  bool isOpen(const std::shared_ptr<platform::ui::Document>& document) const {
    return std::ranges::find(fixture.controller->documents(), document) !=
           fixture.controller->documents().end();
  }
  static void pressQuit(QWidget* window) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
  }
};

TEST_F(Quitting, ClosingTheLastWindowEndsTheApplicationAndTheNextStartListens) {
  auto* close = welcome()->findChild<QAbstractButton*>(QStringLiteral("WelcomeCloseButton"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(runApplication([close] { close->click(); }), 0) << "the event loop, and so main(), ends";
  EXPECT_FALSE(listening()) << "nothing answers the tool, which starts the application anew";
  HandoffListener next([](const HandoffRequest&) { return HandoffReply{}; });
  EXPECT_NO_THROW(next.listen()) << "a later start listens in its place";
}

TEST_F(Quitting, QuitAsksEveryDocumentAsClosingItsWindowWouldAndACancelStopsIt) {
  vantry::test::ScriptedAlerts alerts;
  enum Answer { save, cancel, dontSave };
  const std::shared_ptr<platform::ui::Document> first = editedDocument();
  const std::shared_ptr<platform::ui::Document> second = editedDocument();
  QWidget* firstWindow = first->windowControllers().front()->window();
  QWidget* secondWindow = second->windowControllers().front()->window();

  alerts.answers = {dontSave, cancel};
  ASSERT_NO_FATAL_FAILURE(pressQuit(firstWindow));
  ASSERT_EQ(alerts.shown.size(), 2u) << "each document with unsaved changes is asked";
  EXPECT_EQ(alerts.windows[0], firstWindow) << "on its own window";
  EXPECT_EQ(alerts.windows[1], secondWindow);
  EXPECT_FALSE(isOpen(first)) << "answered Don't Save";
  EXPECT_TRUE(isOpen(second)) << "Cancel keeps it, with its changes";
  EXPECT_TRUE(second->isEdited());
  EXPECT_TRUE(secondWindow->isVisible());
  QCoreApplication::processEvents();
  EXPECT_TRUE(listening()) << "the application runs on";

  alerts.answers = {dontSave};
  ASSERT_NO_FATAL_FAILURE(pressQuit(secondWindow));
  EXPECT_EQ(alerts.shown.size(), 3u);
  EXPECT_TRUE(fixture.controller->documents().empty());
  EXPECT_FALSE(listening()) << "the application ended";
  EXPECT_TRUE(!welcome() || !welcome()->isVisible()) << "a Quit shows no welcome window on its way out";
}

// A Quit while the repository window's trackers compute and its diff of
// the working copy is still being applied: the event loop ends, and no
// worker is left waiting for a main thread that no longer serves it.
TEST_F(Quitting, AQuitWhileTheRepositoryWindowComputesEndsTheApplication) {
  QByteArray lines;
  for (int line = 1; line <= 400; ++line) lines += "line " + QByteArray::number(line) + "\n";
  for (int file = 0; file < 60; ++file) write(QStringLiteral("f%1.txt").arg(file), lines);
  commitAll();
  const QByteArray changed = QByteArray(lines).replace("line", "LINE");
  for (int file = 0; file < 60; ++file) write(QStringLiteral("f%1.txt").arg(file), changed);
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("side")});

  platform::ui::Document* opened = nullptr;
  fixture.controller->openDocument(QUrl::fromLocalFile(root), true,
                                   [&](platform::ui::Document* document, bool, auto) { opened = document; });
  ASSERT_TRUE(pumpMainUntil([&] { return opened && !opened->windowControllers().empty(); }));
  QWidget* window = opened->windowControllers().front()->window();
  ASSERT_TRUE(pumpMainUntil([&] { return window->isVisible(); }));
  // The references change: every tracker computes again as the Quit comes.
  git({QStringLiteral("branch"), QStringLiteral("another")});

  EXPECT_EQ(runApplication([window] { pressQuit(window); }), 0) << "the event loop, and so main(), ends";
  EXPECT_TRUE(fixture.controller->documents().empty());
  EXPECT_TRUE(vantry::test::pumpMainUntilPoolIdle()) << "a worker is left with work that never ends";
}

// A Quit while the window's diff of the working copy has shown some of its
// files and not all: the event loop ends, and what the update left on the
// shared pool ends without the main thread.
TEST_F(Quitting, AQuitWhileADiffUpdateIsHalfAppliedEndsTheApplication) {
  constexpr int kFiles = 300;
  const auto name = [](int file) { return QStringLiteral("f%1.txt").arg(file, 3, 10, QLatin1Char('0')); };
  QByteArray lines;
  for (int line = 1; line <= 80; ++line) lines += "line " + QByteArray::number(line) + "\n";
  for (int file = 0; file < kFiles; ++file) write(name(file), lines);
  commitAll();
  const QByteArray changed = QByteArray(lines).replace("line", "LINE");
  for (int file = 0; file < kFiles; ++file) write(name(file), changed);

  platform::ui::Document* opened = nullptr;
  fixture.controller->openDocument(QUrl::fromLocalFile(root), true,
                                   [&](platform::ui::Document* document, bool, auto) { opened = document; });
  ASSERT_TRUE(pumpMainUntil([&] { return opened && !opened->windowControllers().empty(); }));
  auto* document = dynamic_cast<RepositoryDocument*>(opened);
  auto* owner = dynamic_cast<LocalChangesDiffTextContainerOwner*>(opened);
  auto* client = dynamic_cast<LocalChangesClient*>(opened);
  ASSERT_TRUE(document && owner && client);
  ASSERT_TRUE(pumpMainUntil([&] { return client->localChangesDiffManager() != nullptr; }, 30s));
  document->setSelectedChangesets({Changeset::localCombined(document->repositoryController()->repository())});
  // Held weakly, so that the window's end is not put off by the test.
  std::weak_ptr<DiffTextController> text;
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        const auto container = owner->localChangesDiffTextContainerViewController();
        const auto view = container ? container->contentViewController() : nullptr;
        text = view ? view->diffTextController() : nullptr;
        return !text.expired();
      },
      30s));
  // The first step goes alone: two files shown mean two turns applied.
  const auto halfApplied = [&] {
    const std::shared_ptr<DiffTextController> strong = text.lock();
    const size_t shown = strong ? strong->representedDeltas().size() : 0;
    return shown >= 2 && shown < size_t(kFiles);
  };

  bool quitHalfApplied = false;
  EXPECT_EQ(runApplication(
                [&] {
                  quitHalfApplied = pumpMainUntil(halfApplied, 30s);
                  delegate->quit();
                },
                60s),
            0)
      << "the event loop, and so main(), ends";
  EXPECT_TRUE(quitHalfApplied) << "the Quit came while the update had applied some files and not all";
  EXPECT_TRUE(fixture.controller->documents().empty());
  EXPECT_TRUE(vantry::test::pumpMainUntilPoolIdle()) << "a worker is left with work that never ends";
}

TEST_F(Quitting, AMergetoolSessionStillWaitingKeepsTheApplicationWithoutAWindow) {
  write(QStringLiteral("f.txt"), "base\n");
  commitAll();
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("other")});
  write(QStringLiteral("f.txt"), "theirs\n");
  commitAll();
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  write(QStringLiteral("f.txt"), "ours\n");
  commitAll();
  mergeWithConflicts(QStringLiteral("other"));
  ASSERT_TRUE(contents(QStringLiteral("f.txt")).contains("<<<<<<<"));
  const MergeToolMetaData session = MergeToolMetaData::create(root, path(QStringLiteral("f.txt")));
  auto tool = std::make_unique<SessionFolderHold>(session.path());  // the tool waiting for the outcome
  ASSERT_TRUE(tool->isValid());

  // Opened without a window; the welcome window closes as it opens.
  platform::ui::Document* merge = nullptr;
  fixture.controller->openDocument(QUrl::fromLocalFile(session.path()), false,
                                   [&](platform::ui::Document* document, bool, auto) { merge = document; });
  ASSERT_TRUE(pumpMainUntil([&] { return merge != nullptr; }));
  ASSERT_TRUE(merge->windowControllers().empty());
  ASSERT_TRUE(pumpMainUntil([&] { return !welcome(); }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(listening()) << "the tool still waits on the application";

  tool.reset();
  EXPECT_TRUE(pumpMainUntil([] { return !listening(); }, 10s)) << "once the tool is gone, it ends";
}

}  // namespace
}  // namespace vantry::app::test
