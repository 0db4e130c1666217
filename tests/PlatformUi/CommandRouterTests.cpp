/*
 * Follows commands along the chain of responders that starts at a widget and runs through its
 * parents to the window, its controller, the document and the application's delegate. The first
 * link that knows a command both performs it and decides its state. Menus, toolbars and menu bars
 * watched by the router use the same lookup to enable, check and name their actions. The router is
 * one shared object, so tests take back the delegate and window responders they set before those
 * objects die.
 */
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/commands/Modifiers.h"
#include "platform/ui/document/Document.h"
#include "platform/ui/document/WindowController.h"
#include "platform/ui/text/TextView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using namespace platform::ui;

// A widget that takes part in the chain and records what reached it.
class ResponderWidget : public QWidget, public CommandTable {
 public:
  explicit ResponderWidget(QWidget* parent = nullptr) : QWidget(parent) {}
};

class Recorder {
 public:
  // Registers a command that writes "who:command" to the log when performed, and reports the given
  // enabled state when validated. The callback keeps a pointer to this recorder, which must
  // therefore outlive any use of the table.
  void handle(CommandTable& table, const QString& who, const QString& command, bool enabled = true) {
    table.add(
        command, [this, who](const Command& c) { log.push_back(who + QLatin1Char(':') + c.name); },
        [enabled](const Command&, CommandItemState& state) { state.enabled = enabled; });
  }
  std::vector<QString> log;
};

// Builds a window holding panel, leaf and plain, each inside the one before. The controller owns
// the window, so the raw widget pointers stay valid only as long as the controller does.
class CommandRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto window = std::make_unique<ResponderWidget>();
    windowWidget = window.get();
    auto* layout = new QVBoxLayout(window.get());
    panel = new ResponderWidget();
    layout->addWidget(panel);
    leaf = new ResponderWidget(panel);
    plain = new QWidget(leaf);  // no responder: skipped
    controller = std::make_unique<WindowController>(std::move(window));
    document = std::make_shared<Document>();
    router.setApplicationDelegate(&delegate);
  }
  // The delegate is a member of the fixture while the router outlives it, so the link is cut
  // before the delegate goes away.
  void TearDown() override { router.setApplicationDelegate(nullptr); }

  // Hands the controller over to the document and leaves the controller member empty; a test that
  // needs the controller later must take its raw pointer first.
  void attach() { document->addWindowController(std::move(controller)); }

  CommandRouter& router = CommandRouter::shared();
  // Declared before the tables and the document, so it is destroyed after them; their callbacks
  // point to it.
  Recorder recorder;
  CommandTable delegate;
  ResponderWidget* windowWidget = nullptr;
  ResponderWidget* panel = nullptr;
  ResponderWidget* leaf = nullptr;
  QWidget* plain = nullptr;
  std::unique_ptr<WindowController> controller;
  std::shared_ptr<Document> document;
};

TEST_F(CommandRouterTest, ChainRunsFromTheFocusWidgetOutToTheApplication) {
  WindowController* windowController = controller.get();
  attach();
  // Starting from plain, the first link is leaf, because plain is no responder.
  const std::vector<Responder*> expected = {leaf,           panel,    windowWidget, windowController,
                                            document.get(), &delegate};
  EXPECT_EQ(router.chain(plain), expected);
}

// A window's own link, followed by whatever it names next.
class LinkedResponder : public CommandTable {
 public:
  // Null ends the window's own part of the chain.
  Responder* next = nullptr;
  Responder* nextResponder() const override { return next; }
};

TEST_F(CommandRouterTest, AWindowsRespondersFollowItsWidgetsUntilOneNamesNoNext) {
  WindowController* windowController = controller.get();
  // attach() has not been called, so the controller is still on its own and the chain goes from it
  // straight to the delegate.
  EXPECT_EQ(router.chain(plain),
            (std::vector<Responder*>{leaf, panel, windowWidget, windowController, &delegate}))
      << "a controller without a document";

  QWidget window;
  LinkedResponder first;
  LinkedResponder second;
  first.next = &second;
  // The bare window is no responder, so first and second can enter the chain only through this
  // link.
  CommandRouter::setWindowResponder(&window, &first);
  EXPECT_EQ(router.chain(&window), (std::vector<Responder*>{&first, &second, &delegate}));
  // Removes the link while first still exists, leaving only the delegate in the chain.
  CommandRouter::setWindowResponder(&window, nullptr);
  EXPECT_EQ(router.chain(&window), std::vector<Responder*>{&delegate});
}

TEST_F(CommandRouterTest, FirstLinkThatHandlesACommandPerformsAndValidatesIt) {
  WindowController* windowController = controller.get();
  attach();
  // Both panel and window controller know "copy"; from plain the panel is nearer, so it alone must
  // answer.
  recorder.handle(*panel, QStringLiteral("panel"), QStringLiteral("copy"));
  recorder.handle(*windowController, QStringLiteral("window"), QStringLiteral("copy"));
  recorder.handle(*windowController, QStringLiteral("window"), QStringLiteral("close"), false);
  recorder.handle(*document, QStringLiteral("document"), QStringLiteral("save"));
  recorder.handle(delegate, QStringLiteral("app"), QStringLiteral("increaseFontSize"));

  struct Case {
    const char* command;
    const char* performedBy;  // empty: nobody
    // The state that validation reports. It does not hold back send(): "close" is disabled and
    // still performed when sent directly. A command nobody knows, such as "paste", is reported as
    // disabled and send() returns false.
    bool enabled;
  };
  const std::vector<Case> cases = {{"copy", "panel:copy", true},
                                   {"close", "window:close", false},
                                   {"save", "document:save", true},
                                   {"increaseFontSize", "app:increaseFontSize", true},
                                   {"paste", "", false}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.command);
    recorder.log.clear();
    const Command command{QString::fromLatin1(test.command), {}, {}};
    EXPECT_EQ(router.validate(command, plain).enabled, test.enabled);
    const bool sent = router.send(command, plain);
    // performedBy counts as empty when its first character is the terminator.
    EXPECT_EQ(sent, *test.performedBy != 0);
    EXPECT_EQ(recorder.log,
              sent ? std::vector<QString>{QString::fromLatin1(test.performedBy)} : std::vector<QString>{});
  }
}

TEST_F(CommandRouterTest, MenusValidateTheirActionsBeforeTheyShow) {
  WindowController* windowController = controller.get();
  attach();
  windowController->add(
      QStringLiteral("toggleWrap"), [](const Command&) {},
      [](const Command&, CommandItemState& state) {
        state.checkState = Qt::Checked;
        state.title = QStringLiteral("Wrap Lines");
      });
  QMenu menu;
  QAction* wrap = router.makeAction(QStringLiteral("toggleWrap"), QStringLiteral("?"), &menu);
  QAction* missing = router.makeAction(QStringLiteral("nobody"), QStringLiteral("Nobody"), &menu);
  menu.addAction(wrap);
  menu.addAction(missing);
  windowController->showWindow();
  // Validation starts at the focused widget, so the window is shown and the focus placed before
  // the menu asks.
  plain->setFocus();
  QApplication::processEvents();
  router.watch(&menu);
  // Emitted by hand, which validates the actions as opening the menu would, without a popup on
  // screen.
  Q_EMIT menu.aboutToShow();
  EXPECT_TRUE(wrap->isEnabled());
  EXPECT_TRUE(wrap->isChecked());
  EXPECT_EQ(wrap->text(), QStringLiteral("Wrap Lines"));
  EXPECT_FALSE(missing->isEnabled());
  windowController->closeWindow();
}

TEST_F(CommandRouterTest, ToolbarsRevalidateWhenTheFocusMoves) {
  WindowController* windowController = controller.get();
  attach();
  auto* toolbar = new QToolBar(windowWidget);
  // Only leaf handles "copy". This widget sits beside it in the same window, and nothing along its
  // chain knows the command, so moving the focus here must disable the action.
  auto* other = new QWidget(windowWidget);
  other->setFocusPolicy(Qt::StrongFocus);
  leaf->setFocusPolicy(Qt::StrongFocus);
  recorder.handle(*leaf, QStringLiteral("leaf"), QStringLiteral("copy"));
  QAction* copy = router.makeAction(QStringLiteral("copy"), QStringLiteral("Copy"), toolbar);
  toolbar->addAction(copy);
  windowController->showWindow();
  QApplication::setActiveWindow(windowWidget);
  router.watch(toolbar);
  leaf->setFocus();
  // Lets the focus change and the revalidation that follows it run before the action is looked at.
  QApplication::processEvents();
  EXPECT_TRUE(copy->isEnabled());
  other->setFocus();
  QApplication::processEvents();
  EXPECT_FALSE(copy->isEnabled());
  copy->trigger();  // a disabled action sends nothing
  EXPECT_TRUE(recorder.log.empty());
  leaf->setFocus();
  QApplication::processEvents();
  copy->trigger();
  // A single entry shows that the trigger during the disabled spell left no trace and the one
  // after it was sent.
  EXPECT_EQ(recorder.log, std::vector<QString>{QStringLiteral("leaf:copy")});
  windowController->closeWindow();
}

// A key of a window's menu bar reaches its command before the focused text
// view turns it into a caret move, as validated at that very key: no menu
// showed and the focus stayed put since the command's state changed. The
// bar's menus validate against the bar's own window, whichever is active.
TEST(CommandRouterKeys, AMenuBarsKeyGoesToItsCommandWhileOneEnablesIt) {
  CommandRouter& router = CommandRouter::shared();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* text = new TextView(&window);
  layout->addWidget(text);
  window.resize(300, 140);
  text->textStorage()->replaceCharacters({0, 0}, QStringLiteral("one two three"));
  // Read by reference at each validation, so the test can change the command's state without
  // telling anyone.
  bool enabled = true;
  int performed = 0;
  CommandTable responder;
  responder.add(
      QStringLiteral("step"), [&](const Command&) { ++performed; },
      [&](const Command&, CommandItemState& state) { state.enabled = enabled; });
  CommandRouter::setWindowResponder(&window, &responder);
  auto* bar = new QMenuBar(&window);
  QMenu* menu = bar->addMenu(QStringLiteral("Go"));
  // Control+Right also moves the caret in the text view, so the two compete for the same key.
  QAction* step = router.makeAction(QStringLiteral("step"), QStringLiteral("Step"), menu,
                                    QKeySequence(Qt::ControlModifier | Qt::Key_Right));
  menu->addAction(step);
  layout->setMenuBar(bar);
  router.watch(bar);
  window.show();
  window.activateWindow();
  // Shortcuts work only in the active window, so activation is awaited before a key is sent.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  text->setFocus();
  // With the caret at 0, moving it right shows as a position above 0.
  text->setSelectedRange({0, 0});

  QTest::keyClick(text, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(performed, 1);
  EXPECT_EQ(text->caretPosition(), 0) << "the view never saw the key";
  enabled = false;
  QTest::keyClick(text, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(performed, 1);
  EXPECT_GT(text->caretPosition(), 0) << "a disabled command leaves the key to the view";
  // The last key left the command disabled, and no menu has opened since. It runs again only if
  // the state is asked for at the key itself, which brings the count to 2.
  enabled = true;
  QTest::keyClick(text, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(performed, 2);

  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  // Sets a wrong state on purpose while another window is active. Only the responder linked to the
  // bar's window knows "step", so the action becomes enabled only if the lookup starts there.
  step->setEnabled(false);
  Q_EMIT menu->aboutToShow();
  EXPECT_TRUE(step->isEnabled()) << "validated along the bar's window, not the active one";
  // The responder was declared after the window and is destroyed before it, so the link is removed
  // first.
  CommandRouter::setWindowResponder(&window, nullptr);
}

// Alt counts as option with Shift or the keypad flag set beside it, so the test looks at that one
// bit and not at the whole set. Control counts as command, and Meta as neither.
TEST(ModifiersTest, OptionIsAltAloneWhateverElseIsHeld) {
  struct Case {
    Qt::KeyboardModifiers modifiers;
    bool option;
    bool command;
  };
  const std::vector<Case> cases = {{Qt::NoModifier, false, false},
                                   {Qt::AltModifier, true, false},
                                   {Qt::AltModifier | Qt::ShiftModifier, true, false},
                                   {Qt::ControlModifier, false, true},
                                   {Qt::MetaModifier, false, false},
                                   {Qt::AltModifier | Qt::KeypadModifier, true, false}};
  for (const Case& test : cases) {
    SCOPED_TRACE(int(test.modifiers));
    EXPECT_EQ(isOptionHeld(test.modifiers), test.option);
    EXPECT_EQ(isCommandHeld(test.modifiers), test.command);
  }
}

}  // namespace
