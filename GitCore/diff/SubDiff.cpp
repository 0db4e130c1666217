/*
 * Cuts a diff down to what a set of changed paths needs, and later lays that piece over another
 * delta list. Both steps decide by `touches`, which looks at the old and the new path, so a rename
 * counts under either name. The piece can be encoded and decoded in between.
 */
#include "GitCore/diff/SubDiff.h"

#include "GitCore/diff/ComparableDelta.h"

namespace vantry {

namespace {

bool isKeptType(DeltaType type) {
  switch (type) {
    case DeltaType::unmodified:
    case DeltaType::added:
    case DeltaType::deleted:
    case DeltaType::renamed:
    case DeltaType::untracked:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool SubDiff::touches(const LiteDelta& delta, const std::set<QString>& paths) {
  const QString oldPath = delta.oldFile ? delta.oldFile->path : QString();
  const QString newPath = delta.newFile ? delta.newFile->path : QString();
  return paths.count(oldPath) > 0 || paths.count(newPath) > 0;
}

SubDiff::SubDiff(QStringList paths, const std::vector<Delta>& candidates) : affectedPaths(std::move(paths)) {
  const std::set<QString> affected(affectedPaths.begin(), affectedPaths.end());
  // A delta of a kept type stays even when it touches no affected path; other types, such as
  // modified, must touch one.
  for (const Delta& delta : candidates) {
    if (isKeptType(delta.type) || touches(delta, affected)) deltas.push_back(delta);
  }
}

std::vector<Delta> SubDiff::applied(const std::vector<Delta>& current) const {
  // Widened by both sides of the stored deltas. If one renames a.txt to b.txt and only b.txt was
  // listed, a current delta for a.txt is replaced too.
  std::set<QString> affected(affectedPaths.begin(), affectedPaths.end());
  for (const Delta& delta : deltas) {
    if (delta.oldFile) affected.insert(delta.oldFile->path);
    if (delta.newFile) affected.insert(delta.newFile->path);
  }
  std::vector<Delta> result = deltas;
  for (const Delta& delta : current) {
    if (!touches(delta, affected)) result.push_back(delta);
  }
  // Removed last, as an unmodified delta first has to push out the outdated entry for its path.
  std::erase_if(result, [](const Delta& delta) {
    return delta.type == DeltaType::unmodified || delta.type == DeltaType::unreadable;
  });
  return sortedByDirectoryAndFilename(result);
}

namespace {

// One table serves `encode` and `decode`, so the two cannot drift apart in their keys.
constexpr auto kSubDiffFields = std::tuple{
    requiredField(
        "affectedPaths",
        [](const SubDiff& subDiff) {
          return std::vector<QString>(subDiff.affectedPaths.begin(), subDiff.affectedPaths.end());
        },
        [](SubDiff& subDiff, std::vector<QString> paths) {
          subDiff.affectedPaths = QStringList(paths.begin(), paths.end());
        }),
    requiredField("deltas", &SubDiff::deltas),
};

}  // namespace

void SubDiff::encode(Encoder& encoder) const { encodeFields(encoder, *this, kSubDiffFields); }

SubDiff SubDiff::decode(Decoder& decoder) { return decodeFields<SubDiff>(decoder, kSubDiffFields); }

}  // namespace vantry
