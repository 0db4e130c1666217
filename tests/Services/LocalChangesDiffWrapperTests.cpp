#include "GitCore/diff/LocalChangesDiffWrapper.h"

#include <gtest/gtest.h>

using namespace vantry;

TEST(LocalChangesDiffWrapper, RoundTripsThroughItsEncodedForm) {
  for (const DiffResolverStatus status : {DiffResolverStatus::full, DiffResolverStatus::visibleLines}) {
    SCOPED_TRACE(rawValue(status).toStdString());
    const LocalChangesDiffWrapper wrapper(QStringLiteral("/work/repo"), status, std::vector<Delta>{});
    const xpc::Object encoded = wrapper.encode();
    EXPECT_EQ(encoded.dictionaryString(QByteArrayLiteral("status")), rawValue(status));
    const std::optional<LocalChangesDiffWrapper> decoded = LocalChangesDiffWrapper::decode(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->repositoryPath(), QStringLiteral("/work/repo"));
    EXPECT_EQ(decoded->status(), status);
    EXPECT_TRUE(decoded->xpcObject().isArray());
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xpc::Object encoded =
        LocalChangesDiffWrapper(QStringLiteral("/r"), DiffResolverStatus::full, std::vector<Delta>{})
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
