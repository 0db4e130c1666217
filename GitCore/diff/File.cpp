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

void File::hash(DiffHasher& hasher) const {
  hasher.feed(path);
  hasher.feed(mode);
}

size_t qHash(const File& file, size_t seed) {
  DiffHasher hasher;
  file.hash(hasher);
  return size_t(hasher.finalize()) ^ seed;
}

void hashOptionalFile(DiffHasher& hasher, const std::optional<File>& file) {
  hasher.feed(file.has_value());
  if (file) file->hash(hasher);
}

void File::encode(Encoder& encoder) const {
  auto container = encoder.container();
  container->encode(path, "path");
  container->encode(size, "size");
  container->encode(flags, "flags");
  container->encode(mode, "mode");
  container->encode(oid, "oid");
}

File File::decode(Decoder& decoder) {
  auto container = decoder.container();
  File file;
  file.path = container->decode<QString>("path");
  file.size = container->decode<std::int64_t>("size");
  file.flags = container->decode<FileFlag>("flags");
  file.mode = container->decode<std::int64_t>("mode");
  file.oid = container->decode<OID>("oid");
  return file;
}

}  // namespace vantry
