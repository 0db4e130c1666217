#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/repository/ConflictMarkers.h"
#include "Keel2Core/merge/MergeSideFiles.h"
#include "Utilities/Encoding.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class Repository;

// The path the line deltas and the marker look-up use when a merge of three
// texts has no file of its own.
inline constexpr char kPlaceholderMergePath[] = "com-quendar-keel2-this-file-does-not-exist";

// The input of one three-way merge. The texts have LF line ends only and no
// byte-order mark; the deltas were computed on the UTF-8 bytes before that
// normalisation, so their lines may still end in CR. `middleFromLeft` is
// always present; `middleFromRight` too, except from the text operations'
// deltas when the diff failed. A side identical to the middle gives an
// all-context delta.
struct MergeToolData {
  ConflictMarkers conflictMarkers = ConflictMarkers::defaultMarkers();
  bool hasPrexistingConflictMarkers = false;
  QString leftContents;
  QString middleContents;
  QString rightContents;
  // Whether the middle text as git wrote it ended its last line; the
  // middle contents always do.
  bool middleEndsWithNewline = true;
  std::optional<Delta> middleFromLeft;
  std::optional<Delta> middleFromRight;
  Encoding outputEncoding = Encoding::utf8();
  // The stages of a conflicted path; empty for a merge of texts.
  MergeSideFiles sideFiles;
};

// A conflicted path of the repository's index: the sides come from stages 2
// and 3, the middle from git's file merge of the three stages, all in UTF-8,
// with the markers sized by the path's "conflict-marker-size" attribute.
// Nothing when the path has no conflict entries or a side cannot be read or
// converted.
std::optional<MergeToolData> makeMergeToolData(const QString& path,
                                               const std::shared_ptr<Repository>& repository);

// The three stages' UTF-8 bytes of a conflicted path, merged as
// makeMergeToolData(path, repository) merges them, without a repository.
std::optional<MergeToolData> buildMergeToolDataFromStages(const QByteArray& ancestor, const QByteArray& ours,
                                                          const QByteArray& theirs,
                                                          const ConflictMarkers& conflictMarkers,
                                                          const Encoding& outputEncoding);

// Three texts with the given markers; an absent path stands for the
// placeholder path.
std::optional<MergeToolData> buildMergeToolData(const QString& left, const QString& middle,
                                                const QString& right, const ConflictMarkers& conflictMarkers,
                                                const std::optional<QString>& path,
                                                const Encoding& outputEncoding);
QFuture<std::optional<MergeToolData>> makeMergeToolData(const QString& left, const QString& middle,
                                                        const QString& right,
                                                        const ConflictMarkers& conflictMarkers,
                                                        const std::optional<QString>& path,
                                                        const Encoding& outputEncoding);

// Three texts whose markers and output encoding come from the repository
// (default markers and UTF-8 without one).
std::optional<MergeToolData> buildMergeToolData(const QString& left, const QString& middle,
                                                const QString& right,
                                                const std::shared_ptr<Repository>& repository,
                                                const std::optional<QString>& relativePath);
QFuture<std::optional<MergeToolData>> makeMergeToolData(const QString& left, const QString& middle,
                                                        const QString& right,
                                                        const std::shared_ptr<Repository>& repository,
                                                        const std::optional<QString>& relativePath);

// Every CR LF replaced by LF; a lone CR stays.
QString replacingCRLF(const QString& text);

}  // namespace vantry
