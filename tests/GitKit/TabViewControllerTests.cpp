/*
 * Tests the controller that chooses between a content tab and a placeholder tab, together with the
 * placeholder's own text and auxiliary view. Content tells its state through small interfaces, and
 * updateSelectedTab reads them, removes a curtain and selects the tab. Changing a fake's fields
 * does nothing by itself: a decision follows only from a direct call, from the view appearing,
 * from a refresh of the window, or from the end of interrupting animations. The later tests cover
 * those triggers, and the last one covers the placeholder's background.
 */
#include "GitKit/document/TabViewController.h"

#include "GitCore/repository/RefreshCenter.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/CurtainViewController.h"
#include "GitKit/document/Emptyable.h"
#include "GitKit/document/MultipleSelectionable.h"
#include "GitKit/document/PlaceholderBox.h"
#include "GitKit/document/PlaceholderViewController.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/document/TabbedViewController.h"
#include "platform/Published.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/document/WindowController.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vantry {
namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// Content that may be empty, may show a multiple selection, and may want
// to hear that its tab view controller appears.
struct Content : QWidget, Emptyable, MultipleSelectionable, TabbedViewController {
  bool isEmpty() const override { return empty; }
  std::optional<QString> emptyMessage() const override { return message; }
  bool isShowingMultipleSelection() const override { return multiple; }
  std::optional<QString> multipleSelectionMessage() const override { return multipleMessage; }
  QWidget* multipleSelectionView() const override { return auxiliary; }
  // Counted rather than flagged, so that a test can tell one appearance from two.
  void willPresentTabViewController() override { ++presented; }

  bool empty = false;
  std::optional<QString> message;
  bool multiple = false;
  std::optional<QString> multipleMessage;
  // Not owned here. The test creates the view, and the placeholder's box becomes its parent once
  // it is shown there.
  QWidget* auxiliary = nullptr;
  int presented = 0;
};

// Content that only knows whether it is empty.
struct EmptyOnly : QWidget, Emptyable {
  bool isEmpty() const override { return empty; }
  std::optional<QString> emptyMessage() const override { return message; }
  bool empty = false;
  std::optional<QString> message;
};

// A tab view controller with items spelled one letter each: c content,
// e content that is only Emptyable, p placeholder, k curtain, x a plain view.
struct Tabs {
  // Items are added in the order of the letters, so a letter's position is its tab index: in "kcp"
  // the curtain is 0, the content 1 and the placeholder 2. Each pointer below keeps the last item
  // made for its letter and stays null if the letter is absent.
  explicit Tabs(const char* items) {
    for (const char* item = items; *item; ++item) {
      switch (*item) {
        case 'c':
          content = new Content;
          controller.addTabViewItem(content);
          break;
        case 'e':
          emptyOnly = new EmptyOnly;
          controller.addTabViewItem(emptyOnly);
          break;
        case 'p':
          placeholder = new PlaceholderViewController;
          controller.addTabViewItem(placeholder);
          break;
        case 'k':
          controller.addTabViewItem(new CurtainViewController);
          break;
        default:
          controller.addTabViewItem(new QWidget);
      }
    }
  }
  // Needs a 'p' among the items, as the pointer is null otherwise.
  QString placeholderText() const { return placeholder->label()->text(); }
  // Searches the current items on each call, because updateSelectedTab can take the curtain out; a
  // pointer kept from construction could outlive it.
  bool hasCurtain() const {
    for (int index = 0; index < controller.tabViewItemCount(); ++index)
      if (qobject_cast<CurtainViewController*>(controller.tabViewItemViewController(index))) return true;
    return false;
  }

  TabViewController controller;
  Content* content = nullptr;
  EmptyOnly* emptyOnly = nullptr;
  PlaceholderViewController* placeholder = nullptr;
};

TEST(TabViewController, ShowsThePlaceholderExactlyWhileTheContentAsksForIt) {
  struct Case {
    const char* name;
    const char* items;
    bool empty;
    std::optional<QString> message;
    bool multiple;
    std::optional<QString> multipleMessage;
    // Counted after the curtain has gone. In "kcp" its removal moves the content to 0 and the
    // placeholder to 1, so empty content selects 1. In "kpc" the placeholder moves to 0 and the
    // content to 1, so filled content selects 1 as well.
    int selected;  // after the update; the first item was selected before
    // The placeholder's text, checked also in rows where the content is selected; there it is the
    // default "No Changes".
    const char* text;
  };
  const std::vector<Case> cases{
      {"empty content", "cp", true, {}, false, {}, 1, "No Changes"},
      {"empty content with its own message", "cp", true, S("No Commits"), false, {}, 1, "No Commits"},
      {"content with something to show", "pc", false, {}, false, {}, 1, "No Changes"},
      {"a multiple selection", "cp", false, {}, true, {}, 1, "Multiple Changes Selected"},
      {"a multiple selection with its own message",
       "cp",
       false,
       {},
       true,
       S("Two commits"),
       1,
       "Two commits"},
      {"the content comes after a plain view", "xpc", false, {}, false, {}, 2, "No Changes"},
      {"the curtain in front of empty content", "kcp", true, {}, false, {}, 1, "No Changes"},
      {"the curtain in front of content", "kpc", false, {}, false, {}, 1, "No Changes"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    Tabs tabs(each.items);
    tabs.content->empty = each.empty;
    tabs.content->message = each.message;
    tabs.content->multiple = each.multiple;
    tabs.content->multipleMessage = each.multipleMessage;
    // Adding items and changing the content's state must not move the selection; only the update
    // that follows may.
    EXPECT_EQ(tabs.controller.selectedTabViewItemIndex(), 0);
    tabs.controller.updateSelectedTab();
    EXPECT_EQ(tabs.controller.selectedTabViewItemIndex(), each.selected);
    EXPECT_EQ(tabs.placeholderText(), S(each.text));
    EXPECT_FALSE(tabs.hasCurtain());
  }
}

// The wanted tab is missing in each row: empty content has no placeholder to give way to, a
// placeholder has no content that asks for it, and plain views take no part in the choice. The
// first item then stays selected.
TEST(TabViewController, LeavesTheSelectionWhenThereIsNothingToSwitchTo) {
  struct Case {
    const char* name;
    const char* items;
    bool empty;
  };
  const std::vector<Case> cases{
      {"empty content without a placeholder", "xe", true},
      {"a placeholder without content", "xp", false},
      {"only plain views", "xx", false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    Tabs tabs(each.items);
    // Only the "xe" row makes this item; in the others the pointer is null.
    if (tabs.emptyOnly) tabs.emptyOnly->empty = each.empty;
    tabs.controller.updateSelectedTab();
    EXPECT_EQ(tabs.controller.selectedTabViewItemIndex(), 0);
  }
}

TEST(TabViewController, SelectsOnlyWhenTheChoiceChanges) {
  Tabs tabs("kcp");
  QSignalSpy changes(tabs.controller.tabView(), &QStackedWidget::currentChanged);
  tabs.controller.updateSelectedTab();  // shows the content, the curtain goes
  // Taking the curtain out may change the current page more than once, so the count is read here
  // as a baseline rather than expected to have a certain value.
  const int afterFirst = int(changes.count());
  EXPECT_EQ(tabs.controller.tabViewItemCount(), 2);
  tabs.controller.updateSelectedTab();
  EXPECT_EQ(changes.count(), afterFirst);
  EXPECT_EQ(tabs.controller.tabViewItemCount(), 2);

  tabs.content->empty = true;
  tabs.controller.updateSelectedTab();
  EXPECT_EQ(tabs.controller.tabViewItemViewController(tabs.controller.selectedTabViewItemIndex()),
            tabs.placeholder);
  // Exactly one more signal: the switch goes straight from the content to the placeholder, with no
  // page selected in between.
  EXPECT_EQ(changes.count(), afterFirst + 1);
  tabs.content->empty = false;
  tabs.controller.updateSelectedTab();
  EXPECT_EQ(tabs.controller.tabViewItemViewController(tabs.controller.selectedTabViewItemIndex()),
            tabs.content);
}

// A tab may have a view and a separate object that speaks for it. Here the page is a plain widget
// that knows nothing about being empty, so the placeholder can be chosen only if the controller
// asks the object given along with it.
TEST(TabViewController, AskTheItemsViewControllerWhenItHasOne) {
  TabViewController controller;
  EmptyOnly content;
  content.empty = true;
  auto* page = new QWidget;
  controller.addTabViewItem(page, &content);
  auto* placeholder = new PlaceholderViewController;
  controller.addTabViewItem(placeholder);
  EXPECT_EQ(controller.tabViewItemViewController(0), &content);
  EXPECT_EQ(controller.tabViewItemView(0), page);
  EXPECT_EQ(controller.emptyable(), &content);
  // Set after the item was added, so the placeholder shows it only if the message is read again
  // during the update.
  content.message = S("Nothing here");
  controller.updateSelectedTab();
  EXPECT_EQ(controller.selectedTabViewItemIndex(), 1);
  EXPECT_EQ(placeholder->label()->text(), S("Nothing here"));
}

TEST(PlaceholderViewController, ShowsTheAuxiliaryViewOnlyDuringAMultipleSelection) {
  Tabs tabs("cp");
  auto* auxiliary = new QLabel(S("compare"));
  tabs.content->auxiliary = auxiliary;
  tabs.content->multiple = true;
  tabs.controller.resize(300, 200);
  tabs.controller.show();
  // isVisible is true only if all parents are visible too, so the window has to be on screen
  // before the auxiliary view's visibility means anything.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs.controller));
  tabs.controller.updateSelectedTab();
  EXPECT_EQ(tabs.placeholder->multipleSelectionAuxilliaryView(), auxiliary);
  EXPECT_EQ(auxiliary->parentWidget(), tabs.placeholder->box());
  EXPECT_TRUE(auxiliary->isVisible());

  // The same view again leaves the box as it is.
  const int arranged = tabs.placeholder->stackView()->count();
  // The number of arranged views was noted just before. Setting the same view must neither add it
  // twice nor take it out.
  tabs.placeholder->setMultipleSelectionAuxilliaryView(auxiliary);
  EXPECT_EQ(tabs.placeholder->stackView()->count(), arranged);

  // With the selection over, the view is hidden but stays in the box, so its parent is unchanged
  // and it needs no new placing for the next multiple selection.
  tabs.content->multiple = false;
  tabs.controller.updateSelectedTab();
  EXPECT_EQ(tabs.placeholder->label()->text(), S("No Changes"));
  EXPECT_EQ(auxiliary->parentWidget(), tabs.placeholder->box());
  EXPECT_FALSE(auxiliary->isVisible());

  // A new view takes the old one's place; the old one is its maker's again.
  auto* other = new QLabel(S("other"));
  tabs.placeholder->setMultipleSelectionAuxilliaryView(other);
  EXPECT_EQ(auxiliary->parentWidget(), nullptr);
  EXPECT_EQ(other->parentWidget(), tabs.placeholder->box());
  EXPECT_EQ(tabs.placeholder->stackView()->count(), arranged);
  // Replaced and without a parent, this view would be deleted by nobody else. The new one is a
  // child of the box and goes with it.
  delete auxiliary;
}

TEST(PlaceholderViewController, HoldsItsContentWeakly) {
  PlaceholderViewController placeholder;
  auto* content = new EmptyOnly;
  content->message = S("Gone soon");
  // The text follows at once, without a call to updatePlaceholder.
  placeholder.setEmptyable(content);
  EXPECT_EQ(placeholder.label()->text(), S("Gone soon"));
  // The placeholder is not told of the deletion. Its reference must turn null by itself, and the
  // next update then falls back to the default text instead of reading a deleted object.
  delete content;
  EXPECT_EQ(placeholder.emptyable(), nullptr);
  placeholder.updatePlaceholder();
  EXPECT_EQ(placeholder.label()->text(), S("No Changes"));
}

// A window controller that hands out the refreshes the test sends.
class RefreshingWindowController : public platform::ui::WindowController, public RefreshCenter {
 public:
  // Being a window controller and a refresh center in one object lets the tab view controller
  // reach the refreshes through the window controller it is linked to.
  RefreshingWindowController() : WindowController(std::make_unique<QWidget>()) {}
  void refresh(RefreshTrigger, RefreshContext) override {}
  platform::Publisher<platform::Notification> refreshPublisher(RefreshTrigger trigger) override {
    // The trigger is recorded but not used as a filter, so whatever the test sends reaches the
    // subscriber, regardless of the notification's name.
    asked.push_back(trigger);
    return notifications.publisher();
  }
  std::vector<RefreshTrigger> asked;
  platform::Signal<platform::Notification> notifications;
};

TEST(TabViewController, DecidesAgainWhenItAppearsAndOnEveryRefreshOfItsWindow) {
  RefreshingWindowController window;
  Tabs tabs("cp");
  // The link has to be made before the view appears, since that is when the publisher is asked
  // for. The window is declared before the tabs and is therefore destroyed after them.
  linkWindowController(&tabs.controller, &window);
  tabs.controller.viewWillAppear();
  EXPECT_EQ(tabs.content->presented, 1);
  ASSERT_EQ(window.asked.size(), 1u);
  EXPECT_EQ(window.asked.front().rawValue(), 0x3b);
  EXPECT_EQ(tabs.controller.selectedTabViewItemIndex(), 0);

  // The content changes first and the notification is sent second, because only the notification
  // makes the controller look at the content again.
  tabs.content->empty = true;
  window.notifications.send({S("com.quendar.larkspan.file-status-change-notification"), nullptr, {}});
  EXPECT_EQ(tabs.controller.selectedTabViewItemIndex(), 1);

  // Appearing again replaces the subscription.
  tabs.controller.viewWillAppear();
  EXPECT_EQ(tabs.content->presented, 2);
  // After the second appearance a single refresh must still lead back to the content, so the new
  // subscription works like the first.
  tabs.content->empty = false;
  window.notifications.send({S("com.quendar.larkspan.manual-notification"), nullptr, {}});
  EXPECT_EQ(tabs.controller.selectedTabViewItemIndex(), 0);
}

// Counts its decisions.
class CountingTabs : public TabViewController {
 public:
  // Overrides the virtual method to count the calls and then passes them on, so that the selection
  // still behaves as usual.
  void updateSelectedTab() override {
    ++decisions;
    TabViewController::updateSelectedTab();
  }
  int decisions = 0;
};

// Two subscriptions left over from two appearances would give 2 decisions for one post. The total
// of 1 also shows that viewDidAppear does not decide by itself. The count is read right after the
// post, with no event loop in between, so the decision has to be made during the post.
TEST(TabViewController, FollowsTheEndOfInterruptingAnimationsOnceHoweverOftenItAppears) {
  CountingTabs tabs;
  tabs.viewDidAppear();
  tabs.viewDidAppear();
  platform::NotificationCenter::defaultCenter().post(
      changesetNotifications::kDidFinishInterruptingAnimations);
  EXPECT_EQ(tabs.decisions, 1);
}

// Nothing is called by hand here: showing the widget alone has to remove the curtain, tell the
// content once and select the placeholder.
TEST(TabViewController, ShowingItDecidesAndTellsTheItems) {
  Tabs tabs("kcp");
  tabs.content->empty = true;
  tabs.controller.resize(300, 200);
  tabs.controller.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs.controller));
  EXPECT_EQ(tabs.content->presented, 1);
  EXPECT_FALSE(tabs.hasCurtain());
  EXPECT_EQ(tabs.controller.tabViewItemViewController(tabs.controller.selectedTabViewItemIndex()),
            tabs.placeholder);
  EXPECT_TRUE(tabs.placeholder->isVisible());
}

TEST(PlaceholderBox, FillsWithTheTextBackgroundOfItsAppearance) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    PlaceholderBox box;
    // The appearance is given through the palette alone, so the box must take its colour from
    // there and not from the system's current mode.
    box.setPalette(platform::ui::Appearance::palette(dark));
    box.resize(40, 30);
    const QColor expected =
        platform::ui::SystemColors::color(platform::ui::SystemColor::textBackground, dark);
    // The point (20, 15) is the middle of the 40 by 30 box, away from its edges. Comparing rgb
    // values leaves the alpha of the two colours out.
    EXPECT_EQ(box.grab().toImage().pixelColor(20, 15).rgb(), expected.rgb());
  }
}

}  // namespace
}  // namespace vantry
