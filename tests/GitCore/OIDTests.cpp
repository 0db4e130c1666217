/*
 * Checks how an object id is read from text, compared, hashed and sent over XPC. The parsing test
 * feeds one table of strings through both text constructors and expects them to agree. The later
 * tests build ids from known valid text and dereference the result directly, so they rest on that
 * parsing. The last test sends a RepositoryState through the same encoder and decoder.
 */
#include "GitCore/git/OID.h"
#include "GitCore/git/RepositoryState.h"
#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"

#include <QHash>

#include <gtest/gtest.h>

using vantry::OID;

TEST(OID, ParsesFortyHexadecimalDigitsOfEitherCase) {
  struct Case {
    const char* name;
    QString text;
    bool valid;
  };
  // The rows with a bad character still have 40 characters, so only the check of each character
  // can turn them away, not the length.
  const std::vector<Case> cases = {
      {"lower", QStringLiteral("0123456789abcdef0123456789abcdef01234567"), true},
      {"mixed case", QStringLiteral("0123456789ABCDEF0123456789abcDEF01234567"), true},
      {"39 digits", QStringLiteral("0123456789abcdef0123456789abcdef0123456"), false},
      {"41 digits", QStringLiteral("0123456789abcdef0123456789abcdef012345678"), false},
      {"letter beyond f", QStringLiteral("0123456789abcdeg0123456789abcdef01234567"), false},
      {"space", QStringLiteral("0123456789abcdef 123456789abcdef01234567"), false},
      {"empty", QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<OID> oid = OID::fromUnsafeRawValue(c.text);
    ASSERT_EQ(oid.has_value(), c.valid);
    EXPECT_EQ(OID::fromRawValue(c.text).has_value(), c.valid);
    // Invalid rows end here, since the checks below dereference the optional.
    if (!oid) continue;
    EXPECT_EQ(oid->rawValue(), c.text.toLower());
    EXPECT_EQ(oid->shortRawValue(), c.text.toLower().left(7));
    EXPECT_EQ(oid->data().size(), 20);
  }
}

TEST(OID, ZeroAndEquality) {
  EXPECT_EQ(OID::zero().rawValue(), QStringLiteral("0000000000000000000000000000000000000000"));
  EXPECT_EQ(OID::zero(), *OID::parseHex(QStringLiteral("0000000000000000000000000000000000000000")));
  EXPECT_EQ(OID::zero().data(), QByteArray(20, '\0'));

  const OID lower = *OID::fromUnsafeRawValue(QStringLiteral("abcdefabcdefabcdefabcdefabcdefabcdefabcd"));
  const OID upper = *OID::fromUnsafeRawValue(QStringLiteral("ABCDEFABCDEFABCDEFABCDEFABCDEFABCDEFABCD"));
  EXPECT_EQ(lower, upper);
  // Ids that compare equal must hash equal under both functions, or lookups in QHash and the
  // standard unordered containers would miss them.
  EXPECT_EQ(qHash(lower), qHash(upper));
  EXPECT_EQ(std::hash<OID>()(lower), std::hash<OID>()(upper));
  EXPECT_FALSE(lower == OID::zero());
}

TEST(OID, TravelsAsItsText) {
  const OID oid = *OID::fromUnsafeRawValue(QStringLiteral("0123456789abcdef0123456789abcdef01234567"));
  const xpc::Object encoded = vantry::XPCEncoder::encode(oid);
  EXPECT_EQ(encoded.type(), xpc::Type::string);
  EXPECT_EQ(encoded.stringBytes(), QByteArray("0123456789abcdef0123456789abcdef01234567"));
  EXPECT_EQ(vantry::XPCDecoder::decode<OID>(encoded), oid);

  try {
    // FAIL is reached only when decoding returns normally. An exception of another type passes the
    // catch below and fails the test as well.
    vantry::XPCDecoder::decode<OID>(xpc::Object::createString(QStringLiteral("not an id")));
    FAIL() << "decoded invalid text";
  } catch (const vantry::DecodingError& error) {
    EXPECT_EQ(error.kind(), vantry::DecodingError::Kind::dataCorrupted);
  }
}

TEST(OID, RepositoryStateTravelsAsItsRawValue) {
  using vantry::RepositoryState;
  const xpc::Object encoded = vantry::XPCEncoder::encode(RepositoryState::rebaseMerge);
  EXPECT_EQ(vantry::XPCDecoder::decode<RepositoryState>(encoded), RepositoryState::rebaseMerge);
  // An integer that stands for no state has to throw instead of becoming an enumerator that does
  // not exist.
  EXPECT_THROW(vantry::XPCDecoder::decode<RepositoryState>(xpc::Object::createInt64(12)),
               vantry::DecodingError);
}
