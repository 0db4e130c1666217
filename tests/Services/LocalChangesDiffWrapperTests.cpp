#include "GitCore/diff/LocalChangesDiffWrapper.h"

#include <gtest/gtest.h>

using namespace vantry;

TEST(LocalChangesDiffWrapper, RoundTripsThroughItsEncodedForm) {
  using Part = LocalChangesDiffWrapper::Part;
  for (const DiffResolverStatus status : {DiffResolverStatus::full, DiffResolverStatus::visibleLines}) {
    for (const std::optional<Part> part : {std::optional<Part>(), std::optional<Part>(Part{7, 0}),
                                           std::optional<Part>(Part{~std::uint64_t(0), 64})}) {
      SCOPED_TRACE(testing::Message() << rawValue(status).toStdString() << ", part " << part.has_value());
      const LocalChangesDiffWrapper wrapper(QStringLiteral("/work/repo"), status, std::vector<Delta>{}, part);
      const xpc::Object encoded = wrapper.encode();
      EXPECT_EQ(encoded.dictionaryString(QByteArrayLiteral("status")), rawValue(status));
      // An answer sent whole has the three keys it always had.
      EXPECT_EQ(encoded.dictionaryCount(), part ? 5u : 3u);
      const std::optional<LocalChangesDiffWrapper> decoded = LocalChangesDiffWrapper::decode(encoded);
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->repositoryPath(), QStringLiteral("/work/repo"));
      EXPECT_EQ(decoded->status(), status);
      EXPECT_EQ(decoded->part(), part);
      EXPECT_TRUE(decoded->xpcObject().isArray());
      EXPECT_TRUE(decoded->deltas().empty());
      EXPECT_FALSE(decoded->unreadableIndexForm());
    }
  }
  for (const IndexFormError::Form form : {IndexFormError::Form::split, IndexFormError::Form::sparse}) {
    const xpc::Object encoded =
        LocalChangesDiffWrapper::unreadableIndex(QStringLiteral("/work/repo"), IndexFormError(form)).encode();
    const std::optional<LocalChangesDiffWrapper> decoded = LocalChangesDiffWrapper::decode(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->unreadableIndexForm(), IndexFormError(form));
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
      {"an index form not a string", "unreadableIndex", xpc::Object::createInt64(1)},
      {"an unknown index form", "unreadableIndex", xpc::Object::createString(QStringLiteral("Split"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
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
  EXPECT_FALSE(LocalChangesDiffWrapper::decode(xpc::Object::createArray()));
}
