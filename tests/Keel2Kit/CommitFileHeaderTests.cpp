/*
 * Commits an added, a deleted, an edited and a renamed file to a repository, opens that commit in
 * a window and compares each file header's title line with what is expected. The fixture prepares
 * the commits, `open` selects the second one, and `titleLines` reads the headers back into a map
 * that can be compared whole. The test runs once in light and once in dark appearance, opening a
 * new document for each. After the contents match, it checks the order of the labels from left to
 * right and how strongly each is drawn.
 */
#include "GitKit/difftext/DeltaHeaderView.h"
#include "GitKit/difftext/MiddleElidedLabel.h"
#include "GitKit/document/DeltaTypeSymbolView.h"
#include "platform/ui/appearance/Appearance.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"
#include "tests/common/InkContrast.h"

#include <QImage>

#include <map>

using vantry::test::inkContrast;

using namespace vantry;
using namespace std::chrono_literals;
using test::pumpMainUntil;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// What a file's header shows on its title line.
struct TitleLine {
  std::optional<DeltaType> symbol;  // none: no symbol
  QString oldName;                  // empty: none shown
  bool operator==(const TitleLine&) const = default;
};

// One commit that adds, deletes, changes and renames a file.
class CommitFileHeaders : public test::RepositoryWindowFixture {
 protected:
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    QByteArray notes;
    for (int i = 0; i < 20; ++i) notes += "note " + QByteArray::number(i) + "\n";
    write(S("notes with spaces.txt"), notes);
    write(S("keep.txt"), "kept\n");
    write(S("gone.txt"), "gone\n");
    commitAll(S("base"));
    // The file moves with its twenty lines untouched, so old and new content are identical and Git
    // can pair the two paths as a rename.
    git({S("mv"), S("notes with spaces.txt"), S("Notes renamed \u00E9.txt")});
    write(S("keep.txt"), "kept\nchanged\n");
    git({S("rm"), S("-q"), S("gone.txt")});
    write(S("added.txt"), "new\n");
    // Keeps what the second commit returns, which `open` needs to select it; the base commit only
    // supplies the files to change.
    changes = commitAll(S("changes"));
  }
  void open() {
    openDocument();
    showWindow();
    document->window()->resize(1400, 900);
    document->setSelectedChangesets({commitChangeset(changes)});
  }
  // The title line of each file header in the window, by the file's name.
  std::map<QString, TitleLine> titleLines() const {
    std::map<QString, TitleLine> lines;
    for (const DeltaHeaderView* header : document->window()->findChildren<DeltaHeaderView*>()) {
      // The cast gives null both for a header without a symbol and for a symbol widget of another
      // class, and either is recorded as no symbol.
      const auto* symbol = qobject_cast<const DeltaTypeSymbolView*>(header->changeTypeSymbol());
      // Headers are keyed by title, so two with the same name would leave a single entry, the one
      // found last.
      lines[header->titleLabel()->text()] = {
          symbol ? std::optional(symbol->deltaType()) : std::nullopt,
          header->oldNameLabel()->isHidden() ? QString() : header->oldNameLabel()->text()};
    }
    return lines;
  }

  QString changes;
};

}  // namespace

// Each header names its file and shows its change's symbol; a renamed file
// reads new name, symbol, old name. VANTRY_GRAB_DIR keeps the pictures.
TEST_F(CommitFileHeaders, EachHeaderShowsItsChangeTypeAndARenameBothNames) {
  // An edited file is expected to have no symbol at all, which is why `keep.txt` holds nullopt and
  // not a delta type.
  const std::map<QString, TitleLine> expected = {
      {S("added.txt"), {DeltaType::added, QString()}},
      {S("gone.txt"), {DeltaType::deleted, QString()}},
      {S("keep.txt"), {std::nullopt, QString()}},
      {S("Notes renamed \u00E9.txt"), {DeltaType::renamed, S("notes with spaces.txt")}},
  };
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    platform::ui::Appearance::shared().setMode(dark ? platform::ui::Appearance::Mode::dark
                                                    : platform::ui::Appearance::Mode::light);
    // The first round has no document yet. The second closes the light one, so the window it
    // checks is built under the dark appearance.
    if (document) document->close();
    open();
    ASSERT_TRUE(pumpMainUntil(
        [&] {
          std::map<QString, TitleLine> shown = titleLines();
          // Headers with other titles are dropped before comparing, so they cannot fail the match.
          // A missing or half-filled expected header still does, and the wait goes on until it is
          // right or 30 seconds pass.
          std::erase_if(shown, [&](const auto& line) { return !expected.contains(line.first); });
          return shown == expected;
        },
        30s));
    for (const DeltaHeaderView* header : document->window()->findChildren<DeltaHeaderView*>()) {
      const QWidget* symbol = header->changeTypeSymbol();
      // Skips `keep.txt`, which has no symbol to place, and headers that are not visible, whose
      // geometry and ink would say nothing.
      if (!symbol || !header->isVisible()) continue;
      SCOPED_TRACE(header->titleLabel()->text().toStdString());
      EXPECT_TRUE(symbol->isVisible());
      EXPECT_GT(symbol->geometry().left(), header->titleLabel()->geometry().right());
      if (header->oldNameLabel()->isHidden()) continue;
      EXPECT_GT(header->oldNameLabel()->geometry().left(), symbol->geometry().right());
      // The old name is drawn fainter than the new one, the folder in between.
      const QImage shown = document->window()->grab().toImage();
      const int title = inkContrast(shown, *header->titleLabel());
      const int oldName = inkContrast(shown, *header->oldNameLabel());
      const int folder = inkContrast(shown, *header->directoryLabel());
      // The old name must stay below six tenths of the title's contrast, written as products to
      // keep to integers: with a title at 200, the old name has to be under 120.
      EXPECT_LT(oldName * 10, title * 6) << oldName << " against " << title;
      EXPECT_LT(oldName, folder);
      EXPECT_LT(folder, title);
    }
    if (const char* folder = std::getenv("VANTRY_GRAB_DIR"))
      document->window()->grab().save(
          S("%1/commit-file-headers-%2.png")
              .arg(QString::fromLocal8Bit(folder), dark ? S("dark") : S("light")));
  }
  // The appearance is shared by the whole process, so it is put back to light for the tests that
  // run after this one.
  platform::ui::Appearance::shared().setMode(platform::ui::Appearance::Mode::light);
}
