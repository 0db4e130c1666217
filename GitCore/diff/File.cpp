/*
 * Builds one side of a delta from libgit2's record, feeds it to a hasher and codes it through one
 * field table. Both qHash and hashOptionalFile go through File::hash, so they count the same
 * fields.
 */
#include "GitCore/diff/File.h"

#include "GitCore/diff/DiffHasher.h"

namespace vantry {

std::optional<File> File::fromLibGit(const git_diff_file& file) {
  if (file.path == nullptr) return std::nullopt;
  File result;
  result.path = QString::fromUtf8(file.path);
  result.size = std::int64_t(file.size);
  result.flags = FileFlag::fromGitFlags(file.flags);
  result.mode = std::int64_t(file.mode);
  result.oid = OID(file.id);
  return result;
}

File File::withPath(QString path) {
  File file;
  file.path = std::move(path);
  return file;
}

// Must stay in step with operator==: a field fed here but not compared there would let equal files
// hash apart.
void File::hash(DiffHasher& hasher) const {
  hasher.feed(path);
  hasher.feed(mode);
}

size_t qHash(const File& file, size_t seed) {
  DiffHasher hasher;
  file.hash(hasher);
  return size_t(hasher.finalize()) ^ seed;
}

// Without the presence byte, "none, then F" and "F, then none" would feed the same bytes.
void hashOptionalFile(DiffHasher& hasher, const std::optional<File>& file) {
  hasher.feed(file.has_value());
  if (file) file->hash(hasher);
}

namespace {

constexpr auto kFileFields = std::tuple{
    requiredField("path", &File::path),   requiredField("size", &File::size),
    requiredField("flags", &File::flags), requiredField("mode", &File::mode),
    requiredField("oid", &File::oid),
};

}  // namespace

void File::encode(Encoder& encoder) const { encodeFields(encoder, *this, kFileFields); }

File File::decode(Decoder& decoder) { return decodeFields<File>(decoder, kFileFields); }

}  // namespace vantry
