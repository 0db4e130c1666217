/*
 * Tests the header that names a file in the diff text, at two levels: the model, which derives
 * names, folders and the change type from a delta, and the view, which displays them. A delta
 * handed to the model with setDelta reaches an existing header without a further call, so the view
 * tests change the model and look at the labels right away. The symbol for the change type comes
 * from a factory registered for the whole class, which the tests replace with one that records its
 * calls. The last test renders the header and measures how strongly its labels stand out.
 */
#include "GitKit/difftext/ConflictShower.h"
#include "GitKit/difftext/DeltaHeaderView.h"
#include "GitKit/difftext/DeltaHeaderViewModel.h"
#include "GitKit/difftext/DiffFailureText.h"
#include "GitKit/difftext/MiddleElidedLabel.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/common/InkContrast.h"

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QToolButton>

#include <gtest/gtest.h>

using vantry::test::inkContrast;

namespace vantry {
namespace {

// Makes a delta from two paths. Passing QString() leaves that side out altogether, as the deleted
// file in the cases below does with its new side.
std::shared_ptr<const LiteDelta> change(const QString& oldPath, const QString& newPath, DeltaType type) {
  File oldFile = File::withPath(oldPath);
  File newFile = File::withPath(newPath);
  return std::make_shared<const DeltaLite>(oldPath.isNull() ? std::nullopt : std::optional<File>(oldFile),
                                           newPath.isNull() ? std::nullopt : std::optional<File>(newFile),
                                           type);
}

// Counts the calls, so a test can tell that one click asks for the conflicts exactly once.
struct Shower : ConflictShower {
  void showConflicts() override { ++shown; }
  int shown = 0;
};

TEST(DeltaHeaderViewModel, DerivesWhatTheHeaderShowsForEachChange) {
  const QString repo = QStringLiteral("/work/repos/garden");
  struct Case {
    const char* name;
    std::shared_ptr<const LiteDelta> delta;
    QString title;
    QString directory;
    std::optional<DeltaType> type;
    bool conflictsButton;
    std::optional<QString> oldName;
  };
  const QString root = QStringLiteral("(Root Path)");
  // Name and folder come from the new side, or from the old one if there is no new side: deleting
  // src/old.c gives old.c in src. Renaming lib/a/first.h to lib/b/second.h gives second.h in
  // lib/b, with first.h as the old name. Without a delta the last part of the repository path,
  // garden, is the title.
  const std::vector<Case> cases = {
      {"no delta", nullptr, QStringLiteral("garden"), root, std::nullopt, false, std::nullopt},
      {"added at the top", change(QStringLiteral("README"), QStringLiteral("README"), DeltaType::added),
       QStringLiteral("README"), root, DeltaType::added, false, std::nullopt},
      {"deleted, no new side", change(QStringLiteral("src/old.c"), QString(), DeltaType::deleted),
       QStringLiteral("old.c"), QStringLiteral("src"), DeltaType::deleted, false, std::nullopt},
      {"modified two folders deep",
       change(QStringLiteral("src/ui/view.cpp"), QStringLiteral("src/ui/view.cpp"), DeltaType::modified),
       QStringLiteral("view.cpp"), QStringLiteral("src/ui"), DeltaType::modified, false, std::nullopt},
      {"renamed, with its old name",
       change(QStringLiteral("lib/a/first.h"), QStringLiteral("lib/b/second.h"), DeltaType::renamed),
       QStringLiteral("second.h"), QStringLiteral("lib/b"), DeltaType::renamed, false,
       QStringLiteral("first.h")},
      {"copied whose old side has no path", change(QString(), QStringLiteral("copy.txt"), DeltaType::copied),
       QStringLiteral("copy.txt"), root, DeltaType::copied, false, std::nullopt},
      {"conflicted, with the conflicts button",
       change(QStringLiteral("Makefile"), QStringLiteral("Makefile"), DeltaType::conflicted),
       QStringLiteral("Makefile"), root, DeltaType::conflicted, true, std::nullopt},
      {"neither side has a path", change(QString(), QString(), DeltaType::modified),
       QStringLiteral("<unknown>"), root, DeltaType::modified, false, std::nullopt},
  };
  DeltaHeaderViewModel model(repo, nullptr, false);
  int announced = 0;
  QObject::connect(&model, &DeltaHeaderViewModel::changed, [&] { ++announced; });
  // The model is reused, so an old name or a conflicts button left over from one case would fail
  // the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.setDelta(c.delta);
    EXPECT_EQ(model.fileName(), c.title);
    EXPECT_EQ(model.directoryText(), c.directory);
    EXPECT_EQ(model.changeType(), c.type);
    EXPECT_EQ(model.showsConflictsButton(), c.conflictsButton);
    EXPECT_EQ(model.oldName(), c.oldName);
  }
  // Each setDelta announces exactly one change, even the first, which sets no delta on a model
  // that had none.
  EXPECT_EQ(announced, int(cases.size()));
  model.setDelta(change(QStringLiteral("a/b.txt"), QStringLiteral("a/b.txt"), DeltaType::modified));
  // The full path joins the repository path and the path inside it.
  EXPECT_EQ(model.filePath(), QStringLiteral("/work/repos/garden/a/b.txt"));
}

TEST(DeltaHeaderViewModel, AMoveNamesTheFolderItCameFrom) {
  struct Case {
    const char* name;
    std::shared_ptr<const LiteDelta> delta;
    std::optional<QString> oldDirectory;
  };
  const QString root = QStringLiteral("(Root Path)");
  // Whole folder paths are compared, not beginnings: lib and library differ, so the move from
  // lib/x.h to library/x.h names lib. From lib/a.h to lib/b.h the folder stays the same and
  // nothing is named. A copy from another folder is treated like a move, provided that the old
  // side has a path.
  const std::vector<Case> cases = {
      {"renamed in its folder",
       change(QStringLiteral("lib/a.h"), QStringLiteral("lib/b.h"), DeltaType::renamed), std::nullopt},
      {"renamed at the top", change(QStringLiteral("a.txt"), QStringLiteral("b.txt"), DeltaType::renamed),
       std::nullopt},
      {"moved down from the top",
       change(QStringLiteral("notes with spaces.txt"),
              QString::fromUtf8("\xc3\x9c"
                                "bersicht/Notes renamed.txt"),
              DeltaType::renamed),
       root},
      {"moved up to the top", change(QStringLiteral("src/ui/a.c"), QStringLiteral("a.c"), DeltaType::renamed),
       QStringLiteral("src/ui")},
      {"moved to a sibling folder",
       change(QStringLiteral("lib/a/first.h"), QStringLiteral("lib/b/first.h"), DeltaType::renamed),
       QStringLiteral("lib/a")},
      {"a folder whose name only begins like the old one",
       change(QStringLiteral("lib/x.h"), QStringLiteral("library/x.h"), DeltaType::renamed),
       QStringLiteral("lib")},
      {"copied from another folder",
       change(QStringLiteral("a/x.h"), QStringLiteral("b/x.h"), DeltaType::copied), QStringLiteral("a")},
      {"modified", change(QStringLiteral("a/x.h"), QStringLiteral("a/x.h"), DeltaType::modified),
       std::nullopt},
      {"copied whose old side has no path", change(QString(), QStringLiteral("b/x.h"), DeltaType::copied),
       std::nullopt},
  };
  DeltaHeaderViewModel model(QStringLiteral("/r"), nullptr, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A model that kept the old folder of a previous move would fail the next case that expects
    // none.
    model.setDelta(c.delta);
    EXPECT_EQ(model.oldDirectoryText(), c.oldDirectory);
  }
}

TEST(DeltaHeaderView, ShowsTheModelAndFollowsItsChanges) {
  DeltaHeaderViewModel model(QStringLiteral("/work/repos/garden"), nullptr, false);
  Shower shower;
  DeltaHeaderView header(model, &shower);
  header.resize(700, 75);
  header.show();
  // The header was built on a model without a delta, so it has to fill its labels on its own,
  // before any change is announced.
  EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("garden"));
  EXPECT_EQ(header.directoryLabel()->text(), QStringLiteral("(Root Path)"));
  EXPECT_TRUE(header.conflictsButton()->isHidden());
  EXPECT_TRUE(header.oldNameLabel()->isHidden());
  EXPECT_FALSE(header.iconView()->pixmap().isNull());

  model.setDelta(change(QStringLiteral("lib/first.h"), QStringLiteral("lib/second.h"), DeltaType::renamed));
  EXPECT_EQ(header.titleLabel()->text(), QStringLiteral("second.h"));
  EXPECT_FALSE(header.oldNameLabel()->isHidden());
  EXPECT_EQ(header.oldNameLabel()->text(), QStringLiteral("first.h"));
  // The label has just the file name; the tooltip adds the folder.
  EXPECT_EQ(header.oldNameLabel()->toolTip(), QStringLiteral("lib/first.h"));
  // Qt puts layout work off until the event loop runs. Activating the layout does it now, so the
  // positions and shortened texts read below are current.
  header.layout()->activate();
  EXPECT_EQ(header.oldNameLabel()->shownText(), QStringLiteral("first.h")) << "room for the whole old name";
  EXPECT_LT(header.oldNameLabel()->x(), header.width());
  EXPECT_GT(header.oldNameLabel()->x(), header.titleLabel()->x()) << "new name, then the old one";
  EXPECT_EQ(header.directoryLabel()->text(), QStringLiteral("lib")) << "a rename in its folder names it once";

  model.setDelta(change(QStringLiteral("first.h"), QStringLiteral("lib/first.h"), DeltaType::renamed));
  // The new folder comes first and the arrow points from the old one to it, here from the top of
  // the repository into lib.
  EXPECT_EQ(header.directoryLabel()->text(), QStringLiteral("lib \u2190 (Root Path)"))
      << "a move names the folder it came from";

  model.setDelta(change(QStringLiteral("Makefile"), QStringLiteral("Makefile"), DeltaType::conflicted));
  ASSERT_FALSE(header.conflictsButton()->isHidden());
  EXPECT_EQ(header.conflictsButton()->toolTip(), QStringLiteral("Show Conflicts"));
  // The click has to arrive at the shower given to the constructor.
  header.conflictsButton()->click();
  EXPECT_EQ(shower.shown, 1);
  DeltaHeaderView withoutShower(model, nullptr);
  withoutShower.conflictsButton()->click();  // does nothing, and does not crash

  auto* accessory = new QLabel(QStringLiteral("stage"));
  header.setAccessoryView(accessory);
  // The label was made without a parent; setting it as the accessory puts it inside the header.
  EXPECT_EQ(accessory->parentWidget(), &header);
  header.setAccessoryView(nullptr);
  EXPECT_EQ(header.accessoryView(), nullptr);
}

TEST(DeltaHeaderView, LongNamesLoseTheirMiddleAndTheOldNameGivesWayFirst) {
  DeltaHeaderViewModel model(QStringLiteral("/r"), nullptr, false);
  DeltaHeaderView header(model, nullptr);
  const QString longName = QStringLiteral("a_very_long_file_name_that_cannot_fit_in_the_header_at_all.txt");
  // The old name is four characters longer than the new one, so sharing the room by length would
  // favour it. The checks below expect the opposite.
  model.setDelta(change(QStringLiteral("old_") + longName, longName, DeltaType::renamed));
  header.resize(420, 75);
  header.show();
  header.layout()->activate();
  const QString shownOld = header.oldNameLabel()->shownText();
  const QString shownNew = header.titleLabel()->shownText();
  // The ellipsis takes the place of the middle, which keeps both the start of the name and its
  // extension readable.
  EXPECT_TRUE(shownNew.contains(QChar(0x2026)));
  EXPECT_TRUE(shownNew.startsWith(QStringLiteral("a_very")));
  EXPECT_TRUE(shownNew.endsWith(QStringLiteral(".txt")));
  EXPECT_LT(header.oldNameLabel()->width(), header.titleLabel()->width());
  EXPECT_LE(header.titleLabel()->geometry().right(), header.width());
  // With so little room the old name may disappear entirely, so an empty text is accepted as well.
  EXPECT_TRUE(shownOld.isEmpty() || shownOld.size() < shownNew.size());
}

}  // namespace
}  // namespace vantry

namespace vantry {
namespace {

TEST(DeltaHeaderView, AsksTheRegisteredFactoryForTheChangeTypeSymbolWhenTheTypeChanges) {
  std::vector<DeltaType> made;
  // Records the types it is asked for and returns a label with the type's number, which makes the
  // symbol in the header identifiable.
  DeltaHeaderView::setChangeTypeSymbolFactory([&](DeltaType type, DeltaHeaderViewModel&) {
    made.push_back(type);
    return new QLabel(QString::number(rawValue(type)));
  });
  DeltaHeaderViewModel model(QStringLiteral("/r"), nullptr, false);
  DeltaHeaderView header(model, nullptr);
  model.setDelta(change(QStringLiteral("a"), QStringLiteral("a"), DeltaType::added));
  model.setDelta(change(QStringLiteral("b"), QStringLiteral("b"), DeltaType::added));
  model.setDelta(change(QStringLiteral("c"), QString(), DeltaType::deleted));
  // The factory is static and its lambda refers to the local made, so it has to be removed before
  // this test returns.
  DeltaHeaderView::setChangeTypeSymbolFactory(nullptr);
  // The first entry comes from building the header, when the model has no delta. The second added
  // file causes no call, because the type stays the same, so four occasions give three entries.
  EXPECT_EQ(made, (std::vector{DeltaType::unmodified, DeltaType::added, DeltaType::deleted}));
  ASSERT_TRUE(header.changeTypeSymbol());
  // 2 is the raw value of DeltaType::deleted, so the header holds the symbol made last.
  EXPECT_EQ(static_cast<QLabel*>(header.changeTypeSymbol())->text(), QStringLiteral("2"));
  EXPECT_EQ(header.changeTypeSymbol()->parentWidget(), &header);
}

// A file whose patch could not be made bears the unreadable mark, whose
// tooltip says why; the same header bound to a file that read again makes
// its symbol anew, with the symbol's own tooltip.
TEST(DeltaHeaderView, AFileThatCouldNotBeReadBearsTheUnreadableMarkSayingWhy) {
  std::vector<DeltaType> made;
  DeltaHeaderView::setChangeTypeSymbolFactory([&](DeltaType type, DeltaHeaderViewModel&) {
    made.push_back(type);
    auto* symbol = new QLabel(QString::number(rawValue(type)));
    symbol->setToolTip(QStringLiteral("own"));
    return symbol;
  });
  const auto failure =
      std::make_shared<const DiffFailure>(DiffFailure::Kind::damagedBlob, QStringLiteral("0a1b"),
                                          QStringLiteral("a"), QStringLiteral("damaged loose object"));
  DeltaHeaderViewModel model(QStringLiteral("/r"), nullptr, false);
  DeltaHeaderView header(model, nullptr);
  // The failure passed along overrides the type of the delta: the change is given as modified, yet
  // the model reports unreadable.
  model.setDelta(change(QStringLiteral("a"), QStringLiteral("a"), DeltaType::modified), failure);
  EXPECT_EQ(model.changeType(), DeltaType::unreadable);
  ASSERT_TRUE(header.changeTypeSymbol());
  EXPECT_EQ(header.changeTypeSymbol()->toolTip(), diffFailureText(*failure));
  // The id of the damaged object has to be part of the explanation.
  EXPECT_TRUE(header.changeTypeSymbol()->toolTip().contains(QStringLiteral("0a1b")));
  // The type is unreadable once more, but this time no failure comes with it. Going by the type
  // alone, the header would keep the old symbol and its outdated tooltip.
  model.setDelta(change(QStringLiteral("b"), QStringLiteral("b"), DeltaType::unreadable));
  ASSERT_TRUE(header.changeTypeSymbol());
  EXPECT_EQ(header.changeTypeSymbol()->toolTip(), QStringLiteral("own"));
  DeltaHeaderView::setChangeTypeSymbolFactory(nullptr);
  // Unreadable appears twice in a row, unlike a repeated added type, which asks the factory once:
  // losing the failure is reason enough for a new symbol.
  EXPECT_EQ(made, (std::vector{DeltaType::unmodified, DeltaType::unreadable, DeltaType::unreadable}));
}

}  // namespace
}  // namespace vantry

namespace vantry {
namespace {

// Over the diff text the header lies on the text's ground, whose labels
// draw in its text role: the old name and the folder stay fainter there.
TEST(DeltaHeaderView, TheOldNameAndTheFolderAreFainterThanTheNameOnAnyGround) {
  for (const QPalette::ColorRole ground : {QPalette::Window, QPalette::Base}) {
    SCOPED_TRACE(ground == QPalette::Base ? "text ground" : "window ground");
    QWidget parent;
    parent.setBackgroundRole(ground);
    // A widget paints its background role only when auto fill is on; without it the text ground
    // would not show up in the picture.
    parent.setAutoFillBackground(true);
    parent.resize(700, 75);
    DeltaHeaderViewModel model(QStringLiteral("/r"), nullptr, false);
    auto* header = new DeltaHeaderView(model, nullptr, &parent);
    model.setDelta(change(QStringLiteral("lib/first.h"), QStringLiteral("lib/second.h"), DeltaType::renamed));
    header->resize(700, 75);
    parent.show();
    // The labels need their final positions before the picture is taken, since the contrast is
    // measured where each label lies.
    header->layout()->activate();
    const QImage shown = parent.grab().toImage();
    const int title = inkContrast(shown, *header->titleLabel(), &parent);
    const int oldName = inkContrast(shown, *header->oldNameLabel(), &parent);
    const int folder = inkContrast(shown, *header->directoryLabel(), &parent);
    // Integer form of less than 60 percent: with a title contrast of 200, the old name has to stay
    // below 120.
    EXPECT_LT(oldName * 10, title * 6) << oldName << " against " << title;
    // Together with the next check this fixes the order from faint to strong: old name, folder,
    // title.
    EXPECT_LT(oldName, folder);
    EXPECT_LT(folder, title);
  }
}

}  // namespace
}  // namespace vantry
