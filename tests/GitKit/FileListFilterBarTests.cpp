/*
 * Checks the filter controls over a FileListFilterState: the functions that derive symbols,
 * colours and captions from it, the bar with its search field, and the popover with check boxes
 * and change type buttons. Edits are tested in both directions, from a widget to the state and
 * from the state back to the widgets. Checks follow their step directly, except that focus asked
 * for through the state and the closing of the popover are waited for in the event loop.
 */
#include "GitKit/historyview/filelist/FileFilterOptions.h"
#include "GitKit/historyview/filelist/FileListFilter.h"
#include "GitKit/historyview/filelist/FileListFilterLook.h"
#include "UtilityKit/KitColors.h"
#include "platform/ui/appearance/SystemColors.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace vantry;
using namespace Qt::StringLiterals;

namespace {
using ChangeType = FileListFilterState::ChangeType;
using AllState = FileListFilterLook::AllState;
}  // namespace

TEST(FileListFilterLook, TheAllControlFollowsTheExtensions) {
  FileListFilterState state;
  EXPECT_EQ(FileListFilterLook::allState(state), AllState::on);  // empty list
  EXPECT_FALSE(FileListFilterLook::optionsEnabled(state));
  state.setAllExtensions({u"a"_s, u"b"_s, u"c"_s});
  EXPECT_TRUE(FileListFilterLook::optionsEnabled(state));
  state.setExtensionSelected(u"b"_s, false);
  EXPECT_EQ(FileListFilterLook::allState(state), AllState::mixed);
  FileListFilterLook::clickAll(state);  // mixed: selects all
  EXPECT_EQ(FileListFilterLook::allState(state), AllState::on);
  FileListFilterLook::clickAll(state);
  EXPECT_EQ(FileListFilterLook::allState(state), AllState::off);
  // Off keeps the three entries and just unselects them; an empty list would read as on again.
  EXPECT_EQ(state.extensionSelections().size(), 3u);
  FileListFilterLook::clickAll(state);
  EXPECT_EQ(FileListFilterLook::allState(state), AllState::on);

  EXPECT_EQ(FileListFilterLook::extensionTitle(u"txt"_s), u".txt"_s);
  EXPECT_EQ(FileListFilterLook::extensionTitle(u""_s), u"(No Extension)"_s);
  EXPECT_TRUE(FileListFilterLook::extensionTitleIsSecondary(u""_s));
  // All extensions are selected again here, so the plain symbol means that nothing filters; the
  // text set next switches to the filled one.
  EXPECT_EQ(FileListFilterLook::optionsSymbol(state), u"line.3.horizontal.decrease.circle"_s);
  state.setFilterText(u"x"_s);
  EXPECT_EQ(FileListFilterLook::optionsSymbol(state), u"line.3.horizontal.decrease.circle.fill"_s);
  EXPECT_EQ(FileListFilterLook::optionsColor(state),
            platform::ui::SystemColors::color(platform::ui::SystemColor::controlAccent));
}

TEST(FileListFilterLook, ChangeTypeButtonsAndCaption) {
  FileListFilterState state;
  // Turned off from the full set, so the cases meet three kinds that are shown and one that is
  // not.
  state.toggleChangeType(ChangeType::renamed);
  const QColor secondary = platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel);
  struct Case {
    const char* name;
    ChangeType type;
    // The button under the pointer, which need not be the one examined: the caption goes by this
    // value alone, the button's look by both.
    std::optional<ChangeType> hovered;
    QString symbol;
    QColor color;
    bool semibold;
    double opacity, fill;
    QString caption;
  };
  // For renamed, which is off, hovering raises the opacity from 0.8 to 1 and the fill from 0 to
  // 0.5, while the colour stays secondary. Hovering added gives removed no fill but still turns
  // the caption to "Added".
  const std::vector<Case> cases = {
      {"modified, shown", ChangeType::modified, std::nullopt, u"square.split.2x1"_s, KitColors::modified(),
       true, 1, 0, u"Filter by type of change:"_s},
      {"added, hovered", ChangeType::added, ChangeType::added, u"plus.square"_s, KitColors::added(), true, 1,
       0.5, u"Added"_s},
      {"removed, another hovered", ChangeType::removed, ChangeType::added, u"minus.square"_s,
       KitColors::commitA(), true, 1, 0, u"Added"_s},
      {"renamed, off", ChangeType::renamed, std::nullopt, u"arrow.left.square"_s, secondary, false, 0.8, 0,
       u"Filter by type of change:"_s},
      {"renamed, off and hovered", ChangeType::renamed, ChangeType::renamed, u"arrow.left.square"_s,
       secondary, false, 1, 0.5, u"Renamed or Copied"_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto look = FileListFilterLook::buttonLook(state, c.type, c.hovered);
    EXPECT_EQ(look.symbol, c.symbol);
    EXPECT_EQ(look.color, c.color);
    EXPECT_EQ(look.semibold, c.semibold);
    EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
    EXPECT_DOUBLE_EQ(look.hoverFill, c.fill);
    EXPECT_EQ(FileListFilterLook::caption(c.hovered), c.caption);
  }
  EXPECT_EQ(FileListFilterLook::accessibilityLabel(ChangeType::renamed), u"Toggle Renamed and Copied"_s);
}

TEST(FileListFilter, TheBarEditsTheState) {
  FileListFilterState state;
  FileListFilter bar(&state);
  bar.resize(300, 32);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  EXPECT_FALSE(bar.optionsButton()->isEnabled());
  // The state has no extensions yet, so the options are disabled and even a direct call opens
  // nothing.
  bar.toggleOptions();
  EXPECT_FALSE(bar.isShowingPopover());
  EXPECT_FALSE(bar.clearButton()->isVisibleTo(&bar));

  QTest::keyClicks(bar.searchField(), u"ma"_s);
  EXPECT_EQ(state.filterText(), u"ma"_s);
  EXPECT_TRUE(bar.clearButton()->isVisibleTo(&bar));
  // Gives the click more to undo than the text: the emptied kinds must come back to four, while
  // the focus flag must survive.
  state.setFilterHasFocus(true);
  state.setChangeTypes({});
  QTest::mouseClick(bar.clearButton(), Qt::LeftButton);
  EXPECT_EQ(state.filterText(), QString());
  EXPECT_EQ(bar.searchField()->text(), QString());
  EXPECT_EQ(state.changeTypes().size(), 4u);
  EXPECT_TRUE(state.filterHasFocus());
  EXPECT_FALSE(bar.clearButton()->isVisibleTo(&bar));

  // Dropped first so that setting it again is a change. The window is activated as well, since a
  // widget in an inactive window does not have the keyboard focus; activation may come late, hence
  // the pump.
  state.setFilterHasFocus(false);
  bar.activateWindow();
  state.setFilterHasFocus(true);  // a menu command
  EXPECT_TRUE(test::pumpMainUntil([&] { return bar.searchField()->hasFocus(); }));
  state.setFilterHasFocus(false);
  EXPECT_FALSE(bar.searchField()->hasFocus());
  // The other direction: focus given to the field itself sets the flag.
  bar.searchField()->setFocus();
  EXPECT_TRUE(state.filterHasFocus());
}

TEST(FileListFilter, TheOptionsSwitchExtensionsAndKindsOfChange) {
  FileListFilterState state;
  // One entry, even the empty one for files without an extension, is enough to enable the button.
  state.setAllExtensions({u""_s});
  FileListFilter bar(&state);
  bar.show();
  ASSERT_TRUE(bar.optionsButton()->isEnabled());
  bar.toggleOptions();
  ASSERT_TRUE(bar.isShowingPopover());
  FileFilterOptions* options = bar.options();
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(options->extensionCheckBoxes().size(), 1u);
  QCheckBox* none = options->extensionCheckBoxes().front();
  EXPECT_EQ(none->text(), u"(No Extension)"_s);
  EXPECT_EQ(none->palette().color(QPalette::WindowText),
            platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel));

  // The open popover follows the new list. Boxes are fetched again from here on, so that none from
  // the old list is used.
  state.setAllExtensions({u"c"_s, u"h"_s, u"md"_s});
  ASSERT_EQ(options->extensionCheckBoxes().size(), 3u);
  // Index 1 is h in the sorted list c, h, md.
  options->extensionCheckBoxes()[1]->click();
  EXPECT_EQ(state.selectedExtensions(), (std::set<QString>{u"c"_s, u"md"_s}));
  EXPECT_EQ(options->allCheckBox()->checkState(), Qt::PartiallyChecked);
  // A click on the partial state selects all three; the next one clears them.
  options->allCheckBox()->click();
  EXPECT_EQ(state.selectedExtensions().size(), 3u);
  EXPECT_EQ(options->allCheckBox()->checkState(), Qt::Checked);
  options->allCheckBox()->click();
  EXPECT_TRUE(state.selectedExtensions().empty());
  EXPECT_EQ(options->allCheckBox()->checkState(), Qt::Unchecked);

  auto* renamed = options->changeTypeButtons().back();
  EXPECT_EQ(renamed->type(), ChangeType::renamed);
  // Sets the hover directly, so the caption check does not depend on where the pointer is.
  options->setHoverState(ChangeType::renamed);
  EXPECT_EQ(options->caption()->text(), u"Renamed or Copied"_s);
  options->setHoverState(std::nullopt);
  EXPECT_EQ(options->caption()->text(), u"Filter by type of change:"_s);
  QTest::mouseClick(renamed, Qt::LeftButton);
  EXPECT_FALSE(state.changeTypes().contains(ChangeType::renamed));
  QTest::mouseClick(renamed, Qt::LeftButton);
  EXPECT_TRUE(state.changeTypes().contains(ChangeType::renamed));

  bar.toggleOptions();
  EXPECT_TRUE(test::pumpMainUntil([&] { return !bar.isShowingPopover(); }));
}
