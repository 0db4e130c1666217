/*
 * Sorts the words of a diff request into revisions and paths, or explains the first word that fits
 * neither. interpret consumes leading words that name commits, then requires the remaining ones to
 * exist in the work tree. A given list of separated paths makes the first part strict and is
 * itself appended unchecked.
 */
#include "GitCore/repository/DiffArguments.h"

#include "GitCore/git/Repository.h"
#include "GitCore/repository/LocalizedString.h"

#include <QDir>
#include <QFileInfo>

namespace vantry {

namespace {

constexpr qsizetype kMostRevisions = 2;

QString quoted(const QString& word) { return QChar(0x201C) + word + QChar(0x201D); }

// As git's check, a path counts when anything, a dangling link too, is
// there in the work tree; a path leading out of it does not.
bool isInWorkTree(const QString& workTree, const QString& word) {
  if (workTree.isEmpty() || word.isEmpty()) return false;
  // Cleaning comes first so that hidden climbs show: "a/../../b" becomes "../b" and is refused,
  // while "a/../b" becomes "b".
  const QString clean = QDir::cleanPath(word);
  if (QDir::isAbsolutePath(clean) || clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
    return false;
  // The plain join relies on workTree ending in a slash.
  const QFileInfo info(workTree + clean);
  return info.exists() || info.isSymLink();
}

// Starts from a fresh result, which drops revisions collected before the error.
DiffArguments failure(QString error) {
  DiffArguments result;
  result.error = std::move(error);
  return result;
}

}  // namespace

DiffArguments DiffArguments::interpret(const Repository& repository, const QStringList& words,
                                       const std::optional<QStringList>& separatedPaths) {
  const QString workTree = repository.workdirPath();
  DiffArguments result;
  qsizetype first = 0;
  for (; first < words.size(); ++first) {
    const QString& word = words[first];
    const std::optional<Commit> commit = word.isEmpty() ? std::nullopt : repository.commitNamedBy(word);
    if (!commit) {
      if (separatedPaths) {
        return failure(localizedString("diff-arguments.error.unknown-revision",
                                       "%1 names no revision of the repository.")
                           .arg(quoted(word)));
      }
      // From here on words are only tested as paths: in "main a.txt dev", dev has to be a file
      // even if it also names a branch.
      break;
    }
    if (!separatedPaths && isInWorkTree(workTree, word)) {
      return failure(localizedString("diff-arguments.error.ambiguous",
                                     "%1 is both a revision and a file in the working tree. Put "
                                     "\u201C--\u201D before the paths to tell them from the revisions: "
                                     "vantry diff [revision ...] -- [path ...]")
                         .arg(quoted(word)));
    }
    // Tested before the append, so the third revision is the one named in the message.
    if (result.revisions.size() == std::size_t(kMostRevisions)) {
      return failure(localizedString("diff-arguments.error.too-many-revisions",
                                     "A comparison takes at most two revisions: %1 is a third.")
                         .arg(quoted(word)));
    }
    result.revisions.push_back(*commit);
    result.revisionNames.append(word);
  }
  // Does nothing when separated paths were given, because the loop above then either consumed
  // every word or failed.
  for (qsizetype k = first; k < words.size(); ++k) {
    if (!isInWorkTree(workTree, words[k])) {
      return failure(localizedString("diff-arguments.error.unknown-word",
                                     "%1 is neither a revision nor a path in the working tree.")
                         .arg(quoted(words[k])));
    }
    result.paths.append(words[k]);
  }
  // These are not looked up in the work tree, so a deleted file can be named after the "--".
  if (separatedPaths) result.paths += *separatedPaths;
  return result;
}

}  // namespace vantry
