#include "GitCore/diff/Patch.h"

#include "GitCore/git/LibGitHandle.h"
#include "Utilities/Coding.h"

#include <QCryptographicHash>

namespace vantry {

Patch Patch::fromLibGit(git_patch* patch) {
  Patch result;
  const size_t count = git_patch_num_hunks(patch);
  result.hunks.reserve(count);
  for (size_t i = 0; i < count; ++i) result.hunks.push_back(Hunk::fromLibGit(patch, std::int64_t(i)));
  LibGitBuffer text;
  git_patch_to_buf(text.get(), patch);
  if (!text.isEmpty()) {
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    sha1.addData(QByteArrayView(text.data(), qsizetype(text.size())));
    result.hashString = QString::fromLatin1(sha1.result().toHex());
  }
  return result;
}

namespace {

constexpr auto kPatchFields = std::tuple{
    requiredField("hunks", &Patch::hunks),
    requiredField("hashString", &Patch::hashString),
};

}  // namespace

void Patch::encode(Encoder& encoder) const { encodeFields(encoder, *this, kPatchFields); }

Patch Patch::decode(Decoder& decoder) { return decodeFields<Patch>(decoder, kPatchFields); }

}  // namespace vantry
