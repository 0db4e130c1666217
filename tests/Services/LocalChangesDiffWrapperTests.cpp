/*
 * Checks that diff answers keep their content when encoded as an xpc dictionary and decoded again,
 * and that decoding yields none when an entry is missing or malformed. No service is started: each
 * test builds a wrapper, encodes it and hands the result straight to decode. The rejection tests
 * start from a valid encoding and spoil one entry, so a refusal can be put down to that entry.
 * Working-copy answers are covered in detail, and commit answers share the failure checks.
 */
#include "GitCore/diff/CommitDiffWrapper.h"
#include "GitCore/diff/LocalChangesDiffWrapper.h"
#include "GitCore/git/IndexFormError.h"

#include <gtest/gtest.h>

using namespace vantry;

TEST(LocalChangesDiffWrapper, RoundTripsThroughItsEncodedForm) {
  using Part = LocalChangesDiffWrapper::Part;
  // Two statuses by three parts give six round trips, since the status and the part are
  // independent of each other.
  for (const DiffResolverStatus status : {DiffResolverStatus::full, DiffResolverStatus::visibleLines}) {
    // Part{7, 0} holds a zero, which must not be taken for an absent part. The other holds
    // 18446744073709551615, which would not survive a trip through a signed 64-bit integer.
    for (const std::optional<Part> part : {std::optional<Part>(), std::optional<Part>(Part{7, 0}),
                                           std::optional<Part>(Part{~std::uint64_t(0), 64})}) {
      SCOPED_TRACE(testing::Message() << rawValue(status).toStdString() << ", part " << part.has_value());
      const LocalChangesDiffWrapper wrapper(QStringLiteral("/work/repo"), status, std::vector<Delta>{}, part);
      const xpc::Object encoded = wrapper.encode();
      // The status travels as its text, not as a number, which is why the rejection cases below
      // can spoil it with a wrong word.
      EXPECT_EQ(encoded.dictionaryString(QByteArrayLiteral("status")), rawValue(status));
      // An answer sent whole has the three keys it always had.
      EXPECT_EQ(encoded.dictionaryCount(), part ? 5u : 3u);
      const std::optional<LocalChangesDiffWrapper> decoded = LocalChangesDiffWrapper::decode(encoded);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->repositoryPath(), QStringLiteral("/work/repo"));
      EXPECT_EQ(decoded->status(), status);
      // Both sides are optional, so an answer sent whole must come back with no part, not with one
      // filled with zeros.
      EXPECT_EQ(decoded->part(), part);
      // An empty list of deltas is still encoded as an array. Leaving the key out would make
      // decode refuse the answer.
      EXPECT_TRUE(decoded->xpcObject().isArray());
      EXPECT_TRUE(decoded->deltas().empty());
      EXPECT_FALSE(decoded->failure());
    }
  }
  // An index in a form that is not read answers as a failure of its kind.
  using Form = IndexFormError::Form;
  for (const auto& [form, kind] : {std::pair(Form::split, DiffFailure::Kind::splitIndex),
                                   std::pair(Form::sparse, DiffFailure::Kind::sparseIndex)}) {
    const xpc::Object encoded =
        LocalChangesDiffWrapper::failed(QStringLiteral("/work/repo"), DiffFailure::of(IndexFormError(form)))
            .encode();
    const std::optional<LocalChangesDiffWrapper> decoded = LocalChangesDiffWrapper::decode(encoded);
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(decoded->failure());
    EXPECT_EQ(decoded->failure()->kind(), kind);
    // A failed answer counts as full, so a client that waits for the full status stops waiting on
    // a failure too.
    EXPECT_EQ(decoded->status(), DiffResolverStatus::full);
    EXPECT_FALSE(decoded->part());
    EXPECT_TRUE(decoded->deltas().empty());
  }
}

TEST(LocalChangesDiffWrapper, DecodingRejectsMissingOrMalformedEntries) {
  struct Case {
    const char* name;
    const char* key;
    std::optional<xpc::Object> value;  // none: the key is removed
  };
  // The encoding that each case spoils carries a part, so removing "answer" or "offset" leaves
  // half a part, which is refused rather than read as no part. The type counts as well as the
  // value: a signed 3 is refused where an unsigned 3 is accepted.
  const std::vector<Case> cases = {
      {"no path", "repositoryPath", std::nullopt},
      {"path not a string", "repositoryPath", xpc::Object::createInt64(1)},
      {"no status", "status", std::nullopt},
      {"status in another case", "status", xpc::Object::createString(QStringLiteral("Full"))},
      {"unknown status", "status", xpc::Object::createString(QStringLiteral("partial"))},
      {"no deltas", "xpcObject", std::nullopt},
      {"deltas not an array", "xpcObject", xpc::Object::createDictionary()},
      {"a part without its answer", "answer", std::nullopt},
      {"a part without its offset", "offset", std::nullopt},
      {"an answer not unsigned", "answer", xpc::Object::createInt64(3)},
      {"an offset not unsigned", "offset", xpc::Object::createString(QStringLiteral("0"))},
      {"a failure of no known kind", "failure",
       [] {
         // Starts from a valid failure and changes its kind alone, so no other entry of it can be
         // the cause of the refusal.
         xpc::Object failure = DiffFailure::of(IndexFormError(IndexFormError::Form::split)).encode();
         failure.dictionarySetValue(QByteArrayLiteral("kind"),
                                    xpc::Object::createString(QStringLiteral("split")));
         return failure;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Encoded afresh for each case, because the edit below changes the dictionary in place.
    xpc::Object encoded = LocalChangesDiffWrapper(QStringLiteral("/r"), DiffResolverStatus::full,
                                                  std::vector<Delta>{}, LocalChangesDiffWrapper::Part{3, 64})
                              .encode();
    if (c.value) {
      encoded.dictionarySetValue(QByteArray(c.key), *c.value);
    } else {
      encoded.dictionaryRemove(QByteArray(c.key));
    }
    EXPECT_FALSE(LocalChangesDiffWrapper::decode(encoded));
  }
  // The outermost object must be a dictionary; anything else gives none instead of an answer with
  // defaults.
  EXPECT_FALSE(LocalChangesDiffWrapper::decode(xpc::Object::createArray()));
}

// The failures of both services' answers travel whole, every kind; a
// failure that does not decode makes the answer none.
TEST(DiffServiceWrappers, AFailureRoundTripsAndAMalformedOneIsRejected) {
  // The kinds are listed by hand, so a kind added to the enumeration is tested only once it is
  // added here.
  for (const DiffFailure::Kind kind :
       {DiffFailure::Kind::damagedTree, DiffFailure::Kind::missingTree, DiffFailure::Kind::damagedBlob,
        DiffFailure::Kind::missingBlob, DiffFailure::Kind::damagedIndex, DiffFailure::Kind::splitIndex,
        DiffFailure::Kind::sparseIndex, DiffFailure::Kind::serviceEnded, DiffFailure::Kind::other}) {
    SCOPED_TRACE(rawValue(kind).toStdString());
    const DiffFailure failure(kind, QStringLiteral("0123abcd"), QStringLiteral("dir/a.txt"),
                              QStringLiteral("its header claims 4294967296000 bytes"));
    const std::optional<LocalChangesDiffWrapper> local = LocalChangesDiffWrapper::decode(
        LocalChangesDiffWrapper::failed(QStringLiteral("/r"), failure).encode());
    ASSERT_TRUE(local);
    // An optional compared with a plain value is unequal when empty, so a lost failure is caught
    // here as well.
    EXPECT_EQ(local->failure(), failure);
    EXPECT_EQ(local->status(), DiffResolverStatus::full);
    EXPECT_FALSE(local->part());
    EXPECT_TRUE(local->deltas().empty());
    const std::optional<CommitDiffWrapper> commit =
        CommitDiffWrapper::decode(CommitDiffWrapper::failed(QStringLiteral("abc"), QUuid::createUuid(), false,
                                                            QStringLiteral("commit"), failure)
                                      .encode());
    ASSERT_TRUE(commit);
    EXPECT_EQ(commit->failure(), failure);
    EXPECT_TRUE(commit->deltas().empty());
  }
  // One value has the wrong type, the other the right type but none of its entries.
  for (const xpc::Object& malformed :
       {xpc::Object::createString(QStringLiteral("damaged")), xpc::Object::createDictionary()}) {
    xpc::Object local =
        LocalChangesDiffWrapper(QStringLiteral("/r"), DiffResolverStatus::full, std::vector<Delta>{})
            .encode();
    // The answer is valid until this line. If the bad failure were merely dropped, the result
    // would be a full answer without deltas, which reads as an unchanged working copy.
    local.dictionarySetValue(QByteArrayLiteral("failure"), malformed);
    EXPECT_FALSE(LocalChangesDiffWrapper::decode(local));
    xpc::Object commit = CommitDiffWrapper(QStringLiteral("abc"), QUuid::createUuid(), false,
                                           QStringLiteral("commit"), {}, 0, DiffResolverStatus::full)
                             .encode();
    commit.dictionarySetValue(QByteArrayLiteral("failure"), malformed);
    EXPECT_FALSE(CommitDiffWrapper::decode(commit));
  }
}
