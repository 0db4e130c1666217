/*
 * Stores the filter choices and holds the rule that matches files against them. The setters for
 * text, extension choices and change kinds send the value to a published field and then emit
 * changed, which serves subscribers of one value as well as listeners to the whole state.
 * Extension choices derive from m_allExtensions: a different set or a reset rebuilds them, all
 * selected, while edits replace the list as a whole. The matching is static and works from its
 * arguments alone, so a filter run can use it off the main thread.
 */
#include "GitKit/historyview/filelist/FileListFilterState.h"

#include "GitCore/diff/ComparableDelta.h"
#include "GitKit/historyview/filelist/ChangedFilePath.h"

#include <algorithm>

namespace vantry {

const std::vector<FileListFilterState::ChangeType>& FileListFilterState::allChangeTypes() {
  static const std::vector<ChangeType> types = {ChangeType::modified, ChangeType::added, ChangeType::removed,
                                                ChangeType::renamed};
  return types;
}

FileListFilterState::ChangeType FileListFilterState::changeType(DeltaType deltaType) {
  switch (deltaType) {
    case DeltaType::added:
      return ChangeType::added;
    case DeltaType::deleted:
      return ChangeType::removed;
    case DeltaType::renamed:
    case DeltaType::copied:
      return ChangeType::renamed;
    // Whatever is not an addition, deletion, rename or copy counts as modified, conflicted and
    // untracked files included, so every file falls into a bucket that a button can show.
    case DeltaType::unmodified:
    case DeltaType::modified:
    case DeltaType::ignored:
    case DeltaType::untracked:
    case DeltaType::typeChange:
    case DeltaType::unreadable:
    case DeltaType::conflicted:
      return ChangeType::modified;
  }
  return ChangeType::modified;
}

// All four kinds start shown, since fewer would already count as filtering.
FileListFilterState::FileListFilterState(QObject* parent)
    : QObject(parent), m_changeTypes(ChangeTypes(allChangeTypes().begin(), allChangeTypes().end())) {}

void FileListFilterState::setAllExtensions(std::set<QString> extensions) {
  if (extensions == m_allExtensions) return;
  m_allExtensions = std::move(extensions);
  // Listeners hear twice: here with the new set beside the old choices, then from the rebuild once
  // the choices match the set.
  Q_EMIT changed();
  rebuildExtensionSelections();
}

void FileListFilterState::setFilterText(QString text) {
  m_filterText.send(std::move(text));
  Q_EMIT changed();
}

void FileListFilterState::setExtensionSelections(ExtensionSelections selections) {
  m_extensionSelections.send(std::move(selections));
  Q_EMIT changed();
}

void FileListFilterState::setExtensionSelected(const QString& name, bool selected) {
  ExtensionSelections selections = extensionSelections();
  const auto entry = std::find_if(selections.begin(), selections.end(),
                                  [&](const FileExtensionSelection& s) { return s.name == name; });
  // An unknown name leaves without sending or signalling anything.
  if (entry == selections.end()) return;
  entry->isSelected = selected;
  setExtensionSelections(std::move(selections));
}

std::set<QString> FileListFilterState::selectedExtensions() const {
  std::set<QString> names;
  for (const FileExtensionSelection& selection : extensionSelections())
    if (selection.isSelected) names.insert(selection.name);
  return names;
}

void FileListFilterState::setChangeTypes(ChangeTypes types) {
  m_changeTypes.send(std::move(types));
  Q_EMIT changed();
}

void FileListFilterState::toggleChangeType(ChangeType type) {
  ChangeTypes types = changeTypes();
  // erase returns 0 when the type was absent, and then it is added. Dropping the last type is
  // allowed; without search text no file passes then.
  if (!types.erase(type)) types.insert(type);
  setChangeTypes(std::move(types));
}

void FileListFilterState::setFilterHasFocus(bool hasFocus) {
  m_filterHasFocus = hasFocus;
  // Emitted even for an unchanged value, which is why the bar's event filter compares before
  // calling.
  Q_EMIT changed();
}

bool FileListFilterState::allExtensionsSelected() const {
  const ExtensionSelections selections = extensionSelections();
  return std::all_of(selections.begin(), selections.end(),
                     [](const FileExtensionSelection& s) { return s.isSelected; });
}

void FileListFilterState::setAllExtensionsSelected(bool selected) {
  ExtensionSelections selections = extensionSelections();
  for (FileExtensionSelection& selection : selections) selection.isSelected = selected;
  setExtensionSelections(std::move(selections));
}

bool FileListFilterState::isFiltering() const {
  // The text counts as typed, so a single space is enough. For the kinds a size check will do, as
  // the set cannot hold duplicates: 3 of 4 shown means filtering.
  return !filterText().isEmpty() || !allExtensionsSelected() ||
         changeTypes().size() < allChangeTypes().size();
}

void FileListFilterState::reset() {
  setFilterText(QString());
  // Rebuilding from the stored set selects every extension again. Each of the three steps signals
  // by itself, so listeners see the states in between.
  rebuildExtensionSelections();
  setChangeTypes(ChangeTypes(allChangeTypes().begin(), allChangeTypes().end()));
}

// File-browser order: without regard to case, runs of digits by value; the
// empty name first. Names equal but for case keep the set's order.
void FileListFilterState::rebuildExtensionSelections() {
  std::vector<std::pair<ComparableDelta::Key, QString>> keyed;
  keyed.reserve(m_allExtensions.size());
  // Keys are made once per name, not in each comparison. The names arrive in set order, which the
  // stable sort keeps for equal keys: "TXT" stays ahead of "txt".
  for (const QString& name : m_allExtensions) keyed.emplace_back(ComparableDelta::Key::make(name), name);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  ExtensionSelections selections;
  selections.reserve(keyed.size());
  for (auto& [key, name] : keyed) selections.push_back({std::move(name), true});
  setExtensionSelections(std::move(selections));
}

std::vector<AnyLiteDelta> FileListFilterState::filterFileRepresentations(
    const std::vector<AnyLiteDelta>& files, const std::set<QString>& selectedExtensions, const QString& text,
    const ChangeTypes& changeTypes) {
  const QString needle = text.toLower();
  std::vector<AnyLiteDelta> kept;
  for (const AnyLiteDelta& file : files) {
    const LiteDelta& delta = detail::liteDeltaOf(file);
    const QString path = delta.displayPath();
    // The extension test comes first and holds with or without text, so an empty selection keeps
    // no files.
    if (!selectedExtensions.contains(changedFilePath::extension(path))) continue;
    // Text replaces the change-kind test instead of adding to it. With "FOO" the needle is "foo",
    // and src/Foo.cpp passes even if its kind is hidden; with "src" it fails, as folders are not
    // searched. Nothing is trimmed here: a text of one space is a needle, so callers pass it
    // through matchingText first if white space should not count.
    const bool passes = needle.isEmpty() ? changeTypes.contains(changeType(delta.type))
                                         : changedFilePath::fileName(path).toLower().contains(needle);
    if (passes) kept.push_back(file);
  }
  return kept;
}

}  // namespace vantry
