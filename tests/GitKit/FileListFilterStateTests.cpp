/*
 * Tests the filter rules of the changed-files list without any widget or event loop. Hand-made
 * deltas go through the static filter and come back as display paths, while other tests edit a
 * FileListFilterState and read its extension choices, change types and notifications. The helpers
 * reduce results to plain strings, so the tables can be read as the rules themselves. A last table
 * covers how a path is split into folder, name and extension.
 */
#include "GitKit/historyview/filelist/FileListFilterState.h"

#include "GitKit/historyview/filelist/ChangedFilePath.h"

#include <gtest/gtest.h>

#include "GitCore/diff/ComparableDelta.h"

#include <QStringList>

using namespace vantry;
using namespace Qt::StringLiterals;

namespace {

using ChangeType = FileListFilterState::ChangeType;
using ChangeTypes = FileListFilterState::ChangeTypes;

// A missing path leaves that side of the delta empty: a deletion has no new file, a rename has
// both. Modified files are built here with the new side alone, which is enough for the filter.
AnyLiteDelta delta(DeltaType type, std::optional<QString> newPath, std::optional<QString> oldPath = {}) {
  std::optional<File> oldFile;
  std::optional<File> newFile;
  if (oldPath) oldFile = File::withPath(*oldPath);
  if (newPath) newFile = File::withPath(*newPath);
  return DeltaLite(oldFile, newFile, type);
}

// displayPath() gives the old path for a deletion and the new one for a rename, as the expected
// lists show. Order is kept, so a filter that reordered files would fail.
QStringList paths(const std::vector<AnyLiteDelta>& files) {
  QStringList result;
  for (const AnyLiteDelta& file : files) result << detail::liteDeltaOf(file).displayPath();
  return result;
}

// A selected md reads "md+", an unselected one "md-"; the entry for files without an extension has
// an empty name and is just the sign.
QStringList names(const FileListFilterState::ExtensionSelections& selections) {
  QStringList result;
  for (const auto& selection : selections)
    result << selection.name + (selection.isSelected ? u"+"_s : u"-"_s);
  return result;
}

// The set a fresh state starts with and reset() returns to.
const ChangeTypes kAllTypes = {ChangeType::modified, ChangeType::added, ChangeType::removed,
                               ChangeType::renamed};

}  // namespace

TEST(FileListFilterState, MatchingByNameExtensionAndChangeType) {
  const std::vector<AnyLiteDelta> files = {
      delta(DeltaType::modified, u"docs/readme.md"_s),
      delta(DeltaType::added, u"read/notes.txt"_s),
      delta(DeltaType::deleted, std::nullopt, u"old/gone.txt"_s),
      delta(DeltaType::renamed, u"new/moved.txt"_s, u"old/moved.txt"_s),
      delta(DeltaType::copied, u"copy.md"_s, u"orig.md"_s),
      delta(DeltaType::untracked, u"loose.txt"_s),
      delta(DeltaType::conflicted, u"fight.txt"_s),
      delta(DeltaType::modified, u"Makefile"_s),
      delta(DeltaType::modified, u"Archive.TAR"_s),
      delta(DeltaType::added, u"src/pack.tar"_s),
  };
  // Holds both TAR and tar, as extensions are compared with their case; without either, a file
  // would drop out of cases that test something else.
  const std::set<QString> everyExtension = {u"md"_s, u"txt"_s, u""_s, u"TAR"_s, u"tar"_s};
  struct Case {
    QString name;
    std::set<QString> extensions;
    QString text;
    ChangeTypes types;
    QStringList expected;
  };
  // An empty text means no name filter, but an empty set of extensions lets nothing through, nor
  // does an empty set of kinds when there is no text. Text is looked for in the file name alone:
  // READ finds docs/readme.md, not read/notes.txt. With a text the kinds are set aside, so
  // readme.md is found although it is modified and just added is chosen. Extensions still apply:
  // txt with "o" gives notes, gone, moved and loose, but neither fight.txt nor copy.md.
  const std::vector<Case> cases = {
      {u"nothing filtered"_s,
       everyExtension,
       u""_s,
       kAllTypes,
       {u"docs/readme.md"_s, u"read/notes.txt"_s, u"old/gone.txt"_s, u"new/moved.txt"_s, u"copy.md"_s,
        u"loose.txt"_s, u"fight.txt"_s, u"Makefile"_s, u"Archive.TAR"_s, u"src/pack.tar"_s}},
      {u"name only, without regard to case"_s, everyExtension, u"READ"_s, kAllTypes, {u"docs/readme.md"_s}},
      {u"text ignores the change types"_s,
       everyExtension,
       u"read"_s,
       {ChangeType::added},
       {u"docs/readme.md"_s}},
      {u"untracked and conflicted are modified"_s,
       everyExtension,
       u""_s,
       {ChangeType::renamed, ChangeType::added, ChangeType::removed},
       {u"read/notes.txt"_s, u"old/gone.txt"_s, u"new/moved.txt"_s, u"copy.md"_s, u"src/pack.tar"_s}},
      {u"copies count as renames"_s,
       everyExtension,
       u""_s,
       {ChangeType::renamed},
       {u"new/moved.txt"_s, u"copy.md"_s}},
      {u"deleted files by their old path"_s, {u"txt"_s}, u""_s, {ChangeType::removed}, {u"old/gone.txt"_s}},
      {u"no change type, no text"_s, everyExtension, u""_s, {}, {}},
      {u"no extension"_s, {u""_s}, u""_s, kAllTypes, {u"Makefile"_s}},
      {u"extensions are case-sensitive"_s, {u"TAR"_s}, u""_s, kAllTypes, {u"Archive.TAR"_s}},
      {u"extension and text together"_s,
       {u"txt"_s},
       u"o"_s,
       kAllTypes,
       {u"read/notes.txt"_s, u"old/gone.txt"_s, u"new/moved.txt"_s, u"loose.txt"_s}},
      {u"nothing selected"_s, {}, u""_s, kAllTypes, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(paths(FileListFilterState::filterFileRepresentations(files, c.extensions, c.text, c.types)),
              c.expected);
  }
}

TEST(FileListFilterState, ChangeTypeBuckets) {
  // Copied joins renamed. Types without a button of their own, such as untracked, conflicted or
  // ignored, fall to modified, so hiding modified files hides those too.
  const std::vector<std::pair<DeltaType, ChangeType>> table = {
      {DeltaType::unmodified, ChangeType::modified}, {DeltaType::added, ChangeType::added},
      {DeltaType::deleted, ChangeType::removed},     {DeltaType::modified, ChangeType::modified},
      {DeltaType::renamed, ChangeType::renamed},     {DeltaType::copied, ChangeType::renamed},
      {DeltaType::ignored, ChangeType::modified},    {DeltaType::untracked, ChangeType::modified},
      {DeltaType::typeChange, ChangeType::modified}, {DeltaType::unreadable, ChangeType::modified},
      {DeltaType::conflicted, ChangeType::modified},
  };
  for (const auto& [type, bucket] : table) {
    SCOPED_TRACE(int(type));
    EXPECT_EQ(FileListFilterState::changeType(type), bucket);
  }
}

TEST(FileListFilterState, ExtensionListFollowsTheSetOfExtensions) {
  FileListFilterState state;
  // With no extensions known yet none is unselected, so all count as selected and a fresh state
  // does not look filtered.
  EXPECT_FALSE(state.isFiltering());
  EXPECT_TRUE(state.allExtensionsSelected());
  EXPECT_EQ(state.changeTypes(), kAllTypes);

  // Numbers inside names are compared by value, so a9 comes before a10, and the empty extension
  // comes first.
  state.setAllExtensions({u"txt"_s, u"md"_s, u"a10"_s, u"a9"_s, u""_s});
  EXPECT_EQ(names(state.extensionSelections()),
            (QStringList{u"+"_s, u"a9+"_s, u"a10+"_s, u"md+"_s, u"txt+"_s}));

  state.setExtensionSelected(u"md"_s, false);
  EXPECT_TRUE(state.isFiltering());
  state.setAllExtensions({u"txt"_s, u"md"_s, u"a10"_s, u"a9"_s, u""_s});  // the same set keeps the choice
  EXPECT_EQ(names(state.extensionSelections()),
            (QStringList{u"+"_s, u"a9+"_s, u"a10+"_s, u"md-"_s, u"txt+"_s}));
  state.setFilterText(u"x"_s);
  state.setAllExtensions({u"txt"_s, u"md"_s});  // a new set selects all again, the text stays
  EXPECT_EQ(names(state.extensionSelections()), (QStringList{u"md+"_s, u"txt+"_s}));
  EXPECT_EQ(state.filterText(), u"x"_s);

  state.setAllExtensions({u"a"_s, u"b"_s, u"c"_s});
  state.setAllExtensionsSelected(false);
  EXPECT_EQ(names(state.extensionSelections()), (QStringList{u"a-"_s, u"b-"_s, u"c-"_s}));
  // The entries stay in the list with their mark off, but the set handed to the filter is empty,
  // which hides every file.
  EXPECT_EQ(state.selectedExtensions(), std::set<QString>{});
  state.setAllExtensionsSelected(true);
  EXPECT_EQ(state.selectedExtensions(), (std::set<QString>{u"a"_s, u"b"_s, u"c"_s}));
}

TEST(FileListFilterState, FilteringAndReset) {
  FileListFilterState state;
  state.setAllExtensions({u"txt"_s, u"md"_s});
  state.setFilterText(u" "_s);
  EXPECT_TRUE(state.isFiltering());  // the raw text counts
  EXPECT_TRUE(FileListFilterState::matchingText(state.filterText()).isEmpty());

  state.setFilterText(u""_s);
  // Toggling twice gives back the full set: isFiltering() goes by the current values, not by
  // whether something was touched.
  state.toggleChangeType(ChangeType::added);
  EXPECT_TRUE(state.isFiltering());
  state.toggleChangeType(ChangeType::added);
  EXPECT_FALSE(state.isFiltering());

  // Moves text, extensions, kinds and focus off their defaults, so that the checks after reset()
  // can fail.
  state.setFilterText(u"q"_s);
  state.setExtensionSelected(u"md"_s, false);
  state.setChangeTypes({});
  state.setFilterHasFocus(true);
  int changes = 0;
  // Connected after the edits, so the count comes from reset() alone. More than zero is enough,
  // which leaves open how often it signals.
  QObject::connect(&state, &FileListFilterState::changed, [&] { ++changes; });
  state.reset();
  EXPECT_GT(changes, 0);
  EXPECT_FALSE(state.isFiltering());
  EXPECT_EQ(state.filterText(), QString());
  EXPECT_EQ(names(state.extensionSelections()), (QStringList{u"md+"_s, u"txt+"_s}));
  EXPECT_EQ(state.changeTypes(), kAllTypes);
  // Focus and the list of known extensions are not filter choices, so reset() leaves both alone.
  EXPECT_TRUE(state.filterHasFocus());
  EXPECT_EQ(state.allExtensions(), (std::set<QString>{u"txt"_s, u"md"_s}));
}

TEST(FileListFilterState, PublishersHandTheCurrentValueFirst) {
  FileListFilterState state;
  // Declared before the subscription, whose handler writes to it, so it is destroyed after the
  // subscription.
  std::vector<QString> texts;
  // Subscribing itself delivers the current text, so the empty string arrives before any change is
  // made.
  const platform::Subscription subscription =
      state.filterTextPublisher().subscribe([&](const QString& text) { texts.push_back(text); });
  state.setFilterText(u"a"_s);
  EXPECT_EQ(texts, (std::vector<QString>{u""_s, u"a"_s}));
}

TEST(FileListFilterState, PathParts) {
  struct Case {
    QString path, directory, name, extension;
  };
  // The extension is what follows the last dot of the file name, so archive.tar.gz gives gz. A
  // leading dot does not start one: .gitignore has none, while .config.json has json. A trailing
  // dot gives an empty one, and the dot in dir.d belongs to the folder. A path without a slash has
  // an empty directory.
  const std::vector<Case> cases = {
      {u"src/app/main.cpp"_s, u"src/app"_s, u"main.cpp"_s, u"cpp"_s},
      {u"Makefile"_s, u""_s, u"Makefile"_s, u""_s},
      {u"a/.gitignore"_s, u"a"_s, u".gitignore"_s, u""_s},
      {u"a/.config.json"_s, u"a"_s, u".config.json"_s, u"json"_s},
      {u"notes."_s, u""_s, u"notes."_s, u""_s},
      {u"pkg/archive.tar.gz"_s, u"pkg"_s, u"archive.tar.gz"_s, u"gz"_s},
      {u"dir.d/file"_s, u"dir.d"_s, u"file"_s, u""_s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(changedFilePath::directory(c.path), c.directory);
    EXPECT_EQ(changedFilePath::fileName(c.path), c.name);
    EXPECT_EQ(changedFilePath::extension(c.path), c.extension);
  }
}
