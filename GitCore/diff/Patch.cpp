#include "GitCore/diff/Patch.h"

#include "GitCore/git/LibGitHandle.h"
#include "Utilities/Coding.h"

#include <QCryptographicHash>

#include <array>
#include <cstring>

namespace vantry {

namespace {

// The SHA-1 of the text git_patch_to_buf gives, fed as libgit2 prints that
// text piece by piece, so that the text of a whole patch is never
// assembled (and grown, and copied) only to be hashed.
class PatchTextDigest {
 public:
  // git_patch_to_buf prints with libgit2's own callback, which writes the
  // origin of a context, added or deleted line before its content.
  static int print(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* payload) {
    auto& digest = *static_cast<PatchTextDigest*>(payload);
    if (line->origin == GIT_DIFF_LINE_CONTEXT || line->origin == GIT_DIFF_LINE_ADDITION ||
        line->origin == GIT_DIFF_LINE_DELETION)
      digest.add(&line->origin, 1);
    digest.add(line->content, line->content_len);
    return 0;
  }

  size_t size() const { return m_size; }

  QString hex() {
    flush();
    return QString::fromLatin1(m_sha1.result().toHex());
  }

 private:
  // Pieces are mostly single lines: they are hashed a buffer at a time.
  void add(const char* bytes, size_t size) {
    m_size += size;
    if (m_pendingSize + size > m_pending.size()) {
      flush();
      if (size > m_pending.size()) {
        m_sha1.addData(QByteArrayView(bytes, qsizetype(size)));
        return;
      }
    }
    std::memcpy(m_pending.data() + m_pendingSize, bytes, size);
    m_pendingSize += size;
  }

  void flush() {
    m_sha1.addData(QByteArrayView(m_pending.data(), qsizetype(m_pendingSize)));
    m_pendingSize = 0;
  }

  QCryptographicHash m_sha1{QCryptographicHash::Sha1};
  std::array<char, 16384> m_pending;
  size_t m_pendingSize = 0;
  size_t m_size = 0;
};

// The digest of git_patch_to_buf's own buffer, for a patch that libgit2
// cannot print or prints as no text: that buffer then tells whether there
// is a digest at all.
QString digestOfPrintedText(git_patch* patch) {
  LibGitBuffer text;
  git_patch_to_buf(text.get(), patch);
  if (text.isEmpty()) return QString();
  QCryptographicHash sha1(QCryptographicHash::Sha1);
  sha1.addData(QByteArrayView(text.data(), qsizetype(text.size())));
  return QString::fromLatin1(sha1.result().toHex());
}

}  // namespace

Patch Patch::fromLibGit(git_patch* patch) {
  Patch result;
  const size_t count = git_patch_num_hunks(patch);
  result.hunks.reserve(count);
  for (size_t i = 0; i < count; ++i) result.hunks.push_back(Hunk::fromLibGit(patch, std::int64_t(i)));
  PatchTextDigest digest;
  if (git_patch_print(patch, &PatchTextDigest::print, &digest) == 0 && digest.size() > 0)
    result.hashString = digest.hex();
  else
    result.hashString = digestOfPrintedText(patch);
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
