/*
 * Holds two ways of sending a list of deltas between processes against each other: the direct one,
 * CommitDiffDeltaCoding, and the value coder, XPCEncoder with XPCDecoder. Small builders make the
 * lists, received() turns an object into wire form, and frame() turns a list into bytes, so that
 * two readings can be compared field by field. The direct decoder may answer with nullopt;
 * CommitDiffWrapper::deltas() then still gives what the value coder reads, or throws
 * DecodingError. The later tests turn to the wrapper's own fields, file status records, equality
 * of diff results and how a SubDiff is merged into a list.
 */
#include "GitCore/diff/CommitDiffDeltaCoding.h"
#include "GitCore/diff/CommitDiffResult.h"
#include "GitCore/diff/CommitDiffWrapper.h"
#include "GitCore/diff/FileStatusWrapper.h"
#include "GitCore/diff/SubDiff.h"
#include "GitCore/diff/WorkspaceFileStatuses.h"
#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"
#include "platform/xpc/Wire.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace vantry;

namespace {

using vantry::test::S;

// File equality looks at path and mode, so the fixed mode makes two files from here equal exactly
// when their paths are.
File file(const char* path) {
  File result = File::withPath(S(path));
  result.mode = GIT_FILEMODE_BLOB;
  return result;
}

Delta delta(const char* path, bool truncated = false) {
  // The digest is the same for each path, and Delta equality goes by digest and truncation, not by
  // hunks. So delta("a") and delta("a", true) differ in the flag alone.
  return Delta(DeltaLite(file(path), file(path), DeltaType::modified),
               {Hunk{1, 1, 1, 1, {Line{S("x"), 1, 1, LineOrigin::context, 1}}}}, S("digest"), truncated);
}

// The object as it arrives from another process: in wire form.
xpc::Object received(const xpc::Object& object) {
  // A frame is a header of kHeaderLength bytes and then the payload; decodePayload takes the
  // payload alone, so the header is cut off first.
  return xpc::Wire::decodePayload(xpc::Wire::encodeFrame(object).mid(xpc::Wire::kHeaderLength));
}

// Goes through the value coder whatever coder produced the list, which makes its bytes the common
// measure. Comparing with == would let a lost hunk, similarity or line count pass, since Delta
// equality ignores them.
QByteArray frame(const std::vector<Delta>& deltas) {
  return xpc::Wire::encodeFrame(XPCEncoder::encode(deltas));
}

// Lists of the shapes a diff answer has, and some it rarely has.
std::vector<std::pair<const char*, std::vector<Delta>>> deltaLists() {
  // In UTF-8 an "é" takes two bytes and the emoji four, while QString holds one and two units for
  // them, so a coder that mixes up the two lengths is caught.
  File unicode = file("dossier/été 🙂.txt");
  // Larger than 2^32 (4294967296), so a size squeezed into 32 bits would not come back.
  unicode.size = 1234567890123;
  unicode.flags = FileFlag(GIT_DIFF_FLAG_VALID_ID | GIT_DIFF_FLAG_EXISTS);
  unicode.oid = *OID::parseHex(S("0123456789abcdef0123456789abcdef01234567"));
  // One line of each origin, with -1 for the side on which a line has no number. The texts include
  // an empty one, a NUL and a leading U+FEFF, which careless string handling would cut or drop.
  // The second hunk has no lines at all.
  Delta renamed(
      DeltaLite(file("old"), unicode, DeltaType::renamed),
      {Hunk{3,
            2,
            3,
            3,
            {Line{S("same"), 3, 3, LineOrigin::context, 1}, Line{S("gone"), 4, -1, LineOrigin::deletion, 1},
             Line{S("née"), -1, 4, LineOrigin::addition, 1}, Line{S("a\0b"), -1, 5, LineOrigin::addition, 2},
             Line{QString(QChar(0)) + S("after NUL"), -1, 6, LineOrigin::addition, 1},
             Line{QString(QChar(0xFEFF)) + S("after U+FEFF"), -1, 6, LineOrigin::addition, 1},
             Line{S("\\ No newline"), -1, -1, LineOrigin::addEOFNewLine, 0},
             Line{S(""), 5, -1, LineOrigin::deleteEOFNewLine, 0},
             Line{S("x"), 6, 7, LineOrigin::noEOFNewlineContext, 0}}},
       Hunk{10, 0, 11, 0, {}}},
      S("digest"), false);
  // Has a fraction, so it would not survive being written as an integer.
  renamed.similarity = 87.5;
  renamed.flags = FileFlag::binary();
  renamed.setLineCount(8);
  // This delta and the next two leave out the old side, the new side and then both; none has
  // hunks.
  const Delta added(DeltaLite(std::nullopt, file("new"), DeltaType::added), {}, S(""), false);
  const Delta deleted(DeltaLite(file("gone"), std::nullopt, DeltaType::deleted), {}, S("d"), true);
  const Delta sideless(DeltaLite(std::nullopt, std::nullopt, DeltaType::unreadable), {}, S("-1"), true);
  // A file whose patch could not be made, its failure in words of any
  // script.
  const Delta unreadable = Delta::unreadable(
      DeltaLite(file("dossier/été"), file("dossier/été"), DeltaType::modified),
      DiffFailure(DiffFailure::Kind::damagedBlob, S("0123456789abcdef0123456789abcdef01234567"),
                  S("dossier/été"), S("damaged loose object: 🙂")));

  std::vector<Delta> many;
  for (int i = 0; i < 1500; ++i) {
    // The temporary QByteArray lives until the end of the full expression, so its constData()
    // stays valid while delta() copies the path.
    Delta d = delta(QByteArray("folder/file-" + QByteArray::number(i)).constData(), i % 3 == 0);
    d.setLineCount(i);
    // The tests are taken in order: 0 and 77 give the renamed delta, 11 the unreadable one, 1 the
    // plain one. d is moved from only in the last branch, where nothing reads it afterwards.
    many.push_back(i % 7 == 0 ? renamed : i % 11 == 0 ? unreadable : std::move(d));
  }
  // Few files, but megabytes of lines: written in runs too.
  std::vector<Delta> large;
  for (int file = 0; file < 3; ++file) {
    Hunk hunk{1, 0, 1, 12000, {}};
    for (int line = 0; line < 12000; ++line)
      hunk.lines.push_back(
          Line{QString(150, QChar(u'a' + (line + file) % 26)), -1, line + 1, LineOrigin::addition, 1});
    // The loop variable hides the helper file(), so the record is built with File::withPath
    // directly.
    large.push_back(Delta(DeltaLite(std::nullopt, vantry::File::withPath(S("large-") + QString::number(file)),
                                    DeltaType::added),
                          {hunk}, S("digest"), false));
  }
  // The order counts: DirectCodingOfChangedBytes takes the second entry by its index.
  return {
      {"empty", {}},
      {"one of each kind", {delta("a"), renamed, added, deleted, sideless, unreadable}},
      {"long, written in runs", many},
      {"few and large, written in runs", large},
  };
}

}  // namespace

// The direct coding writes the value coder's bytes and reads back what the
// value coder reads, for every field.
TEST(DeltaWire, DirectCodingMatchesTheValueCoder) {
  for (const auto& [name, deltas] : deltaLists()) {
    SCOPED_TRACE(name);
    const xpc::Object written = CommitDiffDeltaCoding::encode(deltas);
    // Equal bytes mean that a receiver cannot tell which coder wrote the list.
    EXPECT_EQ(xpc::Wire::encodeFrame(written), frame(deltas));

    // The direct decoder reads objects in wire form, so what was written has to go through
    // received() first.
    const std::optional<std::vector<Delta>> read = CommitDiffDeltaCoding::decode(received(written));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), deltas.size());
    EXPECT_EQ(frame(*read), frame(deltas));
    // The other direction: the value coder must understand what the direct coder wrote.
    EXPECT_EQ(frame(XPCDecoder::decode<std::vector<Delta>>(received(written))), frame(deltas));
  }
}

// Lines read directly share their hunk's memory: over generated hunks, each
// line reads back as written and as the value coder reads it, ends with a
// NUL as a string of its own does, and changing one leaves the others be.
TEST(DeltaWire, DirectlyReadLinesAreTheirOwnStrings) {
  // The seed is fixed, so each run generates the same hunks and a failure can be repeated.
  std::mt19937 random(20261231);
  const std::vector<QString> pieces = {S("a"),    S(" "),  S("int x = 0;"),        S("é"),
                                       S("🙂"), S("\t"), QString(QChar(0xFEFF)), S("\r")};
  std::vector<Delta> deltas;
  for (int d = 0; d < 80; ++d) {
    std::vector<Hunk> hunks;
    // Counting down draws the length once, in the initialiser; a draw in the condition would be
    // made anew at each step. Zero hunks, zero lines and empty texts all occur.
    for (int h = int(random() % 4); h > 0; --h) {
      Hunk hunk{1, 1, 1, 1, {}};
      for (int l = int(random() % 40); l > 0; --l) {
        QString content;
        for (int p = int(random() % 6); p > 0; --p) content += pieces[random() % pieces.size()];
        hunk.lines.push_back(Line{content, l, l, LineOrigin::addition, 1});
      }
      hunks.push_back(std::move(hunk));
    }
    deltas.emplace_back(DeltaLite(file("a"), file("a"), DeltaType::modified), std::move(hunks), S("digest"),
                        false);
  }
  // Kept in a variable so that both decoders read the very same object.
  const xpc::Object arrived = received(CommitDiffDeltaCoding::encode(deltas));
  std::optional<std::vector<Delta>> read = CommitDiffDeltaCoding::decode(arrived);
  ASSERT_TRUE(read);
  EXPECT_EQ(frame(*read), frame(XPCDecoder::decode<std::vector<Delta>>(arrived)));
  ASSERT_EQ(read->size(), deltas.size());
  for (std::size_t d = 0; d < deltas.size(); ++d) {
    std::vector<Hunk>& hunks = (*read)[d].patch.hunks;
    ASSERT_EQ(hunks.size(), deltas[d].patch.hunks.size());
    for (std::size_t h = 0; h < hunks.size(); ++h) {
      std::vector<Line>& lines = hunks[h].lines;
      const std::vector<Line>& written = deltas[d].patch.hunks[h].lines;
      ASSERT_EQ(lines.size(), written.size());
      for (std::size_t l = 0; l < lines.size(); ++l) {
        EXPECT_EQ(lines[l].content, written[l].content);
        // Reads one place past the text. A QString with a buffer of its own has a NUL there, but
        // one laid over foreign memory need not, so the shared block must hold a terminator after
        // each line.
        EXPECT_EQ(lines[l].content.constData()[lines[l].content.size()], QChar(0));
      }
      if (lines.size() < 2) continue;
      // Appending comes first because the text may be empty, and index 0 exists only afterwards:
      // "" becomes "changed" and then "!hanged".
      lines[0].content.append(S("changed"));
      lines[0].content[0] = QLatin1Char('!');
      for (std::size_t l = 1; l < lines.size(); ++l) EXPECT_EQ(lines[l].content, written[l].content);
    }
  }
}

// Any other shape is left to the value coder, which reads what it can and
// reports the rest as before.
TEST(DeltaWire, OtherShapesAreReadByTheValueCoder) {
  const std::vector<Delta> deltas = {delta("a"), delta("b", true)};
  struct Case {
    const char* name;
    std::function<void(xpc::Object& first)> change;
    // Whether the value coder can read the changed list. The direct decoder has to decline in
    // either case.
    bool readable;
  };
  const auto patchOf = [](xpc::Object& first) { return *first.dictionaryValue(QByteArrayLiteral("patch")); };
  // Follows patch, hunks[0], lines[0] without checking, which relies on delta() giving its one
  // hunk one line.
  const auto firstLine = [&](xpc::Object& first) {
    return *patchOf(first)
                .dictionaryValue(QByteArrayLiteral("hunks"))
                ->arrayValue(0)
                ->dictionaryValue(QByteArrayLiteral("lines"))
                ->arrayValue(0);
  };
  // Each entry changes a single thing in the first delta. An additional key and a missing oldFile
  // still make a delta for the value coder; a wrong type or value does not.
  const std::vector<Case> cases = {
      {"a key more", [](xpc::Object& first) { first.dictionarySetBool(QByteArrayLiteral("zzz"), true); },
       true},
      {"no old side", [](xpc::Object& first) { first.dictionaryRemove(QByteArrayLiteral("oldFile")); }, true},
      {"a type out of range",
       [](xpc::Object& first) {
         // The highest type is conflicted, 10, so 99 names none.
         first.dictionarySetValue(QByteArrayLiteral("type"), xpc::Object::createInt64(99));
       },
       false},
      {"similarity as an integer",
       [](xpc::Object& first) {
         // The value 1 would fit a floating-point number, but the kind of the encoded value must
         // match too.
         first.dictionarySetValue(QByteArrayLiteral("similarity"), xpc::Object::createInt64(1));
       },
       false},
      {"an object id that is not one",
       [](xpc::Object& first) {
         first.dictionaryValue(QByteArrayLiteral("newFile"))
             ->dictionarySetValue(QByteArrayLiteral("oid"), xpc::Object::createString(S("xyz")));
       },
       false},
      {"an unknown line origin",
       [&](xpc::Object& first) {
         firstLine(first).dictionarySetValue(QByteArrayLiteral("lineOrigin"),
                                             xpc::Object::createString(S("?")));
       },
       false},
      {"a line that is not a record",
       [&](xpc::Object& first) {
         // Null takes the place of the hunk's whole array of lines.
         patchOf(first)
             .dictionaryValue(QByteArrayLiteral("hunks"))
             ->arrayValue(0)
             ->dictionarySetValue(QByteArrayLiteral("lines"), xpc::Object::createNull());
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Encoded afresh for each case, so changes do not add up.
    xpc::Object list = XPCEncoder::encode(deltas).copy();
    // A handle onto the list's own element: what is changed through it is part of list when that
    // is sent.
    xpc::Object first = *list.arrayValue(0);
    c.change(first);
    const xpc::Object arrived = received(list);
    EXPECT_FALSE(CommitDiffDeltaCoding::decode(arrived));
    // A wrapper with no deltas supplies valid fields all around; the changed list is then put in
    // under its key.
    xpc::Object wrapped =
        CommitDiffWrapper(S("abc"), QUuid::createUuid(), false, S("commit"), {}, 0, DiffResolverStatus::full)
            .encode();
    wrapped.dictionarySetValue(QByteArrayLiteral("xpcObject"), arrived);
    const std::optional<CommitDiffWrapper> wrapper = CommitDiffWrapper::decode(received(wrapped));
    // The wrapper decodes even when its list is unreadable. Trouble inside the list comes up only
    // when deltas() is called.
    ASSERT_TRUE(wrapper);
    if (c.readable) {
      EXPECT_EQ(frame(wrapper->deltas()), frame(XPCDecoder::decode<std::vector<Delta>>(arrived)));
    } else {
      EXPECT_THROW(wrapper->deltas(), DecodingError);
    }
  }
  // An object built here, not received, is not in wire form.
  EXPECT_FALSE(CommitDiffDeltaCoding::decode(XPCEncoder::encode(deltas).copy()));
}

// Bytes changed anywhere in a frame: what still arrives is either read by
// the direct coding to what the value coder reads, or left to the value
// coder; nothing is read beyond the bytes.
TEST(DeltaWire, DirectCodingOfChangedBytes) {
  const std::vector<Delta> deltas = deltaLists()[1].second;
  // The header is cut off, so the loop changes payload bytes alone.
  const QByteArray payload = frame(deltas).mid(xpc::Wire::kHeaderLength);
  int readDirectly = 0;
  for (qsizetype at = 0; at < payload.size(); ++at) {
    for (const char value : {char(0), char(0xff)}) {
      QByteArray changed = payload;
      // An unchanged byte would prove nothing and would still raise readDirectly.
      if (changed[at] == value) continue;
      changed[at] = value;
      std::optional<xpc::Object> arrived;
      try {
        arrived = xpc::Wire::decodePayload(changed);
      } catch (const xpc::Wire::Error&) {
        // Only Wire::Error counts as a refusal; an exception of another type fails the test.
        continue;
      }
      const std::optional<std::vector<Delta>> read = CommitDiffDeltaCoding::decode(*arrived);
      if (!read) continue;
      ++readDirectly;
      SCOPED_TRACE(at);
      // The value coder has to read the object as well: if it threw where the direct coder
      // succeeded, the exception would fail the test.
      EXPECT_EQ(frame(*read), frame(XPCDecoder::decode<std::vector<Delta>>(*arrived)));
    }
  }
  // Without this the test could pass with the direct coder declining each changed payload, and
  // nothing compared.
  EXPECT_GT(readDirectly, 0);
}

// Gives the fields values other than false, zero and "full", so that a field lost on the way
// cannot be hidden by a default.
TEST(DeltaWire, CommitDiffWrapperRoundTrip) {
  const QUuid requester = QUuid::createUuid();
  const CommitDiffWrapper wrapper(S("abc"), requester, true, S("stash"), {delta("a"), delta("b", true)}, 12,
                                  DiffResolverStatus::visibleLines);
  const auto back = CommitDiffWrapper::decode(wrapper.encode());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->sha(), S("abc"));
  EXPECT_EQ(back->requesterID(), requester);
  EXPECT_TRUE(back->isStash());
  EXPECT_EQ(back->diffContext(), S("stash"));
  EXPECT_EQ(back->populatedLineCount(), 12);
  EXPECT_EQ(back->status(), DiffResolverStatus::visibleLines);
  const auto deltas = back->deltas();
  ASSERT_EQ(deltas.size(), 2u);
  EXPECT_EQ(deltas[1], delta("b", true));

  const CommitDiffWrapper empty(S("abc"), QUuid::createUuid(), false, S("commit"), {}, 0,
                                DiffResolverStatus::full);
  // No deltas are written as an empty array, not as a missing key, because decode() refuses a
  // wrapper without "xpcObject".
  EXPECT_TRUE(empty.xpcObject().isArray());
  EXPECT_EQ(empty.xpcObject().arrayCount(), 0u);
  EXPECT_TRUE(CommitDiffWrapper::decode(empty.encode())->deltas().empty());
}

// a and b differ in requester, deltas, line count and status and are still equal, so equality must
// not be used to notice that more lines have arrived. The stash wrapper has the same sha but
// another flag and context.
TEST(DeltaWire, CommitDiffWrapperEqualityAndRejection) {
  const CommitDiffWrapper a(S("abc"), QUuid::createUuid(), false, S("commit"), {delta("a")}, 1,
                            DiffResolverStatus::full);
  const CommitDiffWrapper b(S("abc"), QUuid::createUuid(), false, S("commit"), {}, 9,
                            DiffResolverStatus::visibleLines);
  const CommitDiffWrapper stash(S("abc"), QUuid::createUuid(), true, S("stash"), {}, 0,
                                DiffResolverStatus::full);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == stash);

  struct Case {
    const char* name;
    const char* key;
    std::optional<xpc::Object> value;  // none: removed
    bool readable;
  };
  // The status is matched with its case, so "Full" is no status. Sha and deltas must be present,
  // while the stash flag and the line count may be missing.
  const std::vector<Case> cases = {
      {"status in other case", "status", xpc::Object::createString(S("Full")), false},
      {"requester not a uuid", "requesterID", xpc::Object::createString(S("nope")), false},
      {"deltas not an array", "xpcObject", xpc::Object::createDictionary(), false},
      {"no sha", "sha", std::nullopt, false},
      {"no deltas", "xpcObject", std::nullopt, false},
      {"no stash flag reads false", "isStash", std::nullopt, true},
      {"no line count reads 0", "populatedLineCount", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xpc::Object object = a.encode();
    if (c.value) {
      object.dictionarySetValue(QByteArray(c.key), *c.value);
    } else {
      object.dictionaryRemove(QByteArray(c.key));
    }
    EXPECT_EQ(CommitDiffWrapper::decode(object).has_value(), c.readable);
  }
}

TEST(DeltaWire, FileStatusRecords) {
  // The first member is the unstaged side, the second the staged one.
  const FileStatus staged{std::nullopt, DeltaStatus{file("a"), file("a"), DeltaType::modified}};
  const FileStatus ignored{DeltaStatus{std::nullopt, file("i"), DeltaType::ignored}, std::nullopt};
  EXPECT_TRUE(ignored.isIgnored());
  EXPECT_FALSE(staged.isIgnored());

  const xpc::Object object = XPCEncoder::encode(staged);
  // An absent side leaves its key out altogether, unlike a full Delta, which writes null for a
  // missing file.
  EXPECT_FALSE(object.dictionaryValue(QByteArrayLiteral("unstaged")));
  EXPECT_EQ(XPCDecoder::decode<FileStatus>(object), staged);

  const FileStatusWrapper wrapper({staged, ignored});
  const auto back = FileStatusWrapper::decode(wrapper.encode());
  ASSERT_TRUE(back);
  // The inner parentheses keep the macro from taking the comma in the braces as the end of an
  // argument.
  EXPECT_EQ(back->statuses(), (std::vector<FileStatus>{staged, ignored}));
  // Without its list the wrapper gives nullopt, whereas a single record with a missing key throws,
  // as at the end of this test.
  EXPECT_FALSE(FileStatusWrapper::decode(xpc::Object::createDictionary()));

  const WorkspaceFileStatuses all{{staged, ignored}};
  EXPECT_EQ(XPCDecoder::decode<WorkspaceFileStatuses>(XPCEncoder::encode(all)), all);

  // Equality is path and mode, presence of sides, and kind.
  DeltaStatus a{file("a"), file("a"), DeltaType::modified};
  DeltaStatus b = a;
  b.newFile->size = 42;
  b.newFile->oid = *OID::parseHex(S("1111111111111111111111111111111111111111"));
  EXPECT_EQ(a, b);
  b.status = DeltaType::added;
  EXPECT_FALSE(a == b);
  const DeltaStatus withoutOldSide{std::nullopt, file("a"), DeltaType::modified};
  EXPECT_FALSE(a == withoutOldSide);

  xpc::Object broken = XPCEncoder::encode(a);
  broken.dictionaryRemove(QByteArrayLiteral("status"));
  EXPECT_THROW(XPCDecoder::decode<DeltaStatus>(broken), DecodingError);
}

// Here the deltas do take part in equality: b differs from a only in the truncation flag of its
// one delta. CommitDiffWrapper compares without them.
TEST(DeltaWire, InternalCommitDiffResultEquality) {
  const QUuid requester = QUuid::createUuid();
  const InternalCommitDiffResult a(S("abc"), {delta("a")}, DiffContext::commit, requester);
  const InternalCommitDiffResult b(S("abc"), {delta("a", true)}, DiffContext::commit, requester);
  EXPECT_TRUE(a == InternalCommitDiffResult(S("abc"), {delta("a")}, DiffContext::commit, requester));
  EXPECT_FALSE(a == b);
}

TEST(DeltaWire, SubDiffApplying) {
  // A null path leaves that side out, as for added and untracked files.
  const auto typed = [](const char* oldPath, const char* newPath, DeltaType type, const char* digest = "d") {
    return Delta(DeltaLite(oldPath ? std::optional<File>(file(oldPath)) : std::nullopt,
                           newPath ? std::optional<File>(file(newPath)) : std::nullopt, type),
                 {}, S(digest), false);
  };
  // Without paths only the kept types stay.
  const SubDiff kept(QStringList(),
                     {typed("m", "m", DeltaType::modified), typed(nullptr, "n", DeltaType::added)});
  ASSERT_EQ(kept.deltas.size(), 1u);
  EXPECT_EQ(kept.deltas[0].type, DeltaType::added);

  const SubDiff sub(QStringList{S("c")}, {typed("c", "c", DeltaType::modified, "new")});
  const std::vector<Delta> current = {
      typed("c", "c", DeltaType::modified, "old"), typed("a", "a", DeltaType::modified),
      typed(nullptr, "u", DeltaType::untracked),   typed(nullptr, "n", DeltaType::added),
      typed("x", "x", DeltaType::conflicted),      typed("z", "z", DeltaType::unreadable),
  };
  // The path "c" is affected, so its old delta gives way to the new one. The deltas for a, u, n
  // and x stay, while the unreadable z is dropped. The result is in display order, not in the
  // order of current.
  const auto result = sub.applied(current);
  std::vector<QString> paths;
  for (const auto& d : result) paths.push_back(d.displayPath());
  // Unaffected added, untracked and conflicted deltas are kept.
  EXPECT_EQ(paths, (std::vector<QString>{S("a"), S("c"), S("n"), S("u"), S("x")}));
  // Index 1 is "c"; its digest shows that the new delta is the one that stayed.
  EXPECT_EQ(result[1].patch.hashString, S("new"));

  const SubDiff back = XPCDecoder::decode<SubDiff>(XPCEncoder::encode(sub));
  EXPECT_EQ(back.affectedPaths, sub.affectedPaths);
  EXPECT_EQ(back.deltas, sub.deltas);
}
