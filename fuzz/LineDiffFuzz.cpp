// The own line diff against libgit2's over any two texts: the first byte
// picks the option set and the context, the rest is split at its first NUL
// byte into the old and the new text (without one, at the middle). Every
// field of the two results must agree.
#include "GitCore/diff/PatchGenerator.h"
#include "GitCore/git/LibGitScope.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using vantry::Delta;
using vantry::File;
using vantry::Hunk;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkSameFile(const std::optional<File>& a, const std::optional<File>& b) {
  // Presence is settled first, which is what makes reading `b` valid once `a` has a value.
  check(a.has_value() == b.has_value());
  if (a)
    check(a->path == b->path && a->size == b->size && a->flags == b->flags && a->mode == b->mode &&
          a->oid == b->oid);
}

void checkSame(const std::vector<Delta>& ours, const std::vector<Delta>& theirs) {
  // Aborts on unequal counts before the loop, so an index into `ours` is also valid in `theirs`.
  // The hunk count below does the same for the inner loop.
  check(ours.size() == theirs.size());
  for (size_t index = 0; index < ours.size(); ++index) {
    const Delta& a = ours[index];
    const Delta& b = theirs[index];
    check(a == b && a.type == b.type && a.flags == b.flags && a.lineCount() == b.lineCount());
    checkSameFile(a.oldFile, b.oldFile);
    checkSameFile(a.newFile, b.newFile);
    check(a.patch.hunks.size() == b.patch.hunks.size());
    for (size_t h = 0; h < a.patch.hunks.size(); ++h) {
      const Hunk& x = a.patch.hunks[h];
      const Hunk& y = b.patch.hunks[h];
      check(x.oldStart == y.oldStart && x.oldLines == y.oldLines && x.newStart == y.newStart &&
            x.newLines == y.newLines && x.lines == y.lines);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Static, so the library is set up once at the first non-empty input, before any libgit2 call,
  // and stays up for later inputs.
  static const vantry::LibGitScope library;
  // All three sets force text: the new text may still hold NUL bytes, which would otherwise make
  // libgit2 treat it as binary.
  constexpr std::array<std::uint32_t, 3> kFlags = {GIT_DIFF_FORCE_TEXT | GIT_DIFF_PATIENCE | GIT_DIFF_MINIMAL,
                                                   GIT_DIFF_FORCE_TEXT | GIT_DIFF_PATIENCE,
                                                   GIT_DIFF_FORCE_TEXT};
  git_diff_options options;
  git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
  // The divisors 1, 3 and 12 read the byte as mixed digits, so the values 0 to 35 reach all 36
  // combinations. Byte 47 gives flag set 2, context 15 % 4 = 3 and interhunk 3 % 3 = 0.
  options.flags = kFlags[data[0] % kFlags.size()];
  options.context_lines = (data[0] / 3) % 4;
  options.interhunk_lines = (data[0] / 12) % 3;

  const char* text = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;
  const void* separator = std::memchr(text, '\0', length);
  // "ab", NUL, "cd" has length 5: the old text is 2 bytes, the new one starts at 3 and the NUL
  // belongs to neither. "abcde" splits into "ab" and "cde". A one-byte input leaves both texts
  // empty.
  const size_t oldLength = separator ? size_t(static_cast<const char*>(separator) - text) : length / 2;
  const size_t newStart = separator ? oldLength + 1 : oldLength;
  const QByteArray oldText(text, qsizetype(oldLength));
  const QByteArray newText(text + newStart, qsizetype(length - newStart));
  const QString path = QStringLiteral("fuzz.txt");
  // Both generators get the same texts, path, options and encoding, so a difference can only come
  // from the diffing itself.
  checkSame(vantry::PatchGenerator::patchForBuffers(oldText, newText, path, path, options,
                                                    vantry::Encoding::utf8()),
            vantry::PatchGenerator::libGitPatchForBuffers(oldText, newText, path, path, options,
                                                          vantry::Encoding::utf8()));
  return 0;
}
