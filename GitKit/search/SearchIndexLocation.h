#pragma once

#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <optional>

namespace vantry {

enum class HexEncodingOptions : int {
  none = 0,
  upperCase = 1,
};

// Two digits a byte, high nibble first; lower case unless asked otherwise.
QString hexEncodedString(QByteArrayView bytes, HexEncodingOptions options = HexEncodingOptions::none);

// The folder that holds every repository's commit index,
// <caches>/com.quendar.vantry/commit-index, created when missing. The
// caches folder is taken by its real path (it may be a link of the user's
// choosing); the two folders below it must be real folders, made without
// going through a link: a link in the commit-index folder's place is
// removed as the link (with a log line) and the folder made. None when the
// user has no absolute caches folder, it cannot be created, or something
// other than a folder stands in the place of one of ours: the index is then
// never made (rather than written relative to the current directory or
// through a link).
std::optional<QString> searchIndexRootDirectory();

// The index folder of one repository: the root joined with the SHA-1 of the
// repository URL's path text. Creates nothing; none without a URL or root.
std::optional<QString> indexFolder(const QUrl& repositoryURL);

// The index folder of one repository made ready for the index's files: a
// real folder, created when missing. A link standing in its place is
// removed as the link, never entered (with a log line), and the folder
// made. None without a root; none, with a log line, when something else
// stands in its place or it cannot be made.
std::optional<QString> preparedIndexFolder(const QUrl& repositoryURL);

// The database file and the state file of an index folder.
QString indexDatabasePath(const QString& folder);
QString indexStatePath(const QString& folder);

// Whether `path` is a folder itself, not a link to one.
bool isRealFolder(const QString& path);

// Deletes what the index writes in `folder` (the database file, SQLite's
// -wal, -shm and -journal files beside it, the state file), then the folder
// if nothing else is left in it. Nothing is entered through a link: a link
// in the folder's place is removed as the link (with a log line), and a
// folder standing where one of the index's files should be is left alone.
void removeIndexFolder(const QString& folder);

// Deletes the index's files in `folder` as removeIndexFolder() does, and
// keeps the folder.
void removeIndexFiles(const QString& folder);

// What the folder of every repository's index holds: the index folders of
// its repositories and the bytes of every regular file below it. Nothing
// is entered or counted through a link; a root that is a link holds none.
struct SearchIndexesSize {
  int indexes = 0;
  qint64 bytes = 0;
};
SearchIndexesSize measureSearchIndexes(const QString& root);

// Moves the state file of `folder` out of the way, as
// "index-state.unusable" (replacing one set aside before): whatever stands
// there, a link, a pipe or a folder, is renamed itself, never opened or
// entered. False when it cannot be moved.
bool setAsideIndexState(const QString& folder);

}  // namespace vantry
