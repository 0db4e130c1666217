/*
 * Checks how values are turned into XPC objects by XPCEncoder and read back by XPCDecoder,
 * including the mapping of types, the coding paths and the errors. Small types with encode and
 * decode functions drive the keyed, unkeyed and single-value containers, and tables of lambdas
 * cover odd orders of calls. The later tests compare two routes to one result: writing straight
 * into the wire form against building objects, encoding a long list in runs against encoding it
 * whole, and reading received bytes against reading objects. There the slower or plainer route
 * serves as the reference.
 */
#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"
#include "platform/xpc/Wire.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <stdexcept>

using vantry::CodingKey;
using vantry::CodingPath;
using vantry::DecodingError;
using vantry::EncodingError;
using vantry::XPCDecoder;
using vantry::XPCEncoder;
using xpc::Object;

namespace vantry {
// Lets a failed comparison of coding paths print readable keys. GoogleTest finds it by
// argument-dependent lookup, so it has to be in the namespace of CodingKey and not in the unnamed
// one below.
void PrintTo(const CodingKey& key, std::ostream* out) { *out << key.description().toStdString(); }
}  // namespace vantry

namespace {

// Element type of Record::inners, which brings a keyed container inside an unkeyed one and a list
// inside that.
struct Inner {
  QString name;
  std::vector<qint32> values;

  void encode(vantry::Encoder& encoder) const {
    auto c = encoder.container();
    c->encode(name, "name");
    c->encode(values, "values");
  }
  static Inner decode(vantry::Decoder& decoder) {
    auto c = decoder.container();
    // Braced initialisation evaluates from left to right, so name is read before values and the
    // order must follow the fields.
    return {c->decode<QString>("name"), c->decode<std::vector<qint32>>("values")};
  }
  friend bool operator==(const Inner&, const Inner&) = default;
};

// Holds one field per supported width and sign, along with the three ways an optional can travel.
// The keys in encode and decode must stay in step, and the signedness must too, because a signed
// value is refused by an unsigned read and the reverse.
struct Record {
  bool flag = false;
  qint8 i8 = 0;
  qint16 i16 = 0;
  qint32 i32 = 0;
  qint64 i64 = 0;
  quint8 u8 = 0;
  quint16 u16 = 0;
  quint32 u32 = 0;
  quint64 u64 = 0;
  float f = 0;
  double d = 0;
  QString text;
  // present is written with its value, absent leaves no entry because encodeIfPresent skips an
  // empty optional, and nil goes through plain encode and becomes an explicit null. All three are
  // read with decodeIfPresent, which answers nullopt for both a missing key and a null.
  std::optional<QString> present;
  std::optional<QString> absent;
  std::optional<qint32> nil;
  std::vector<Inner> inners;
  QByteArray bytes;

  void encode(vantry::Encoder& encoder) const {
    auto c = encoder.container();
    c->encode(flag, "flag");
    c->encode(i8, "i8");
    c->encode(i16, "i16");
    c->encode(i32, "i32");
    c->encode(i64, "i64");
    c->encode(u8, "u8");
    c->encode(u16, "u16");
    c->encode(u32, "u32");
    c->encode(u64, "u64");
    c->encode(f, "f");
    c->encode(d, "d");
    c->encode(text, "text");
    c->encodeIfPresent(present, "present");
    c->encodeIfPresent(absent, "absent");
    c->encode(nil, "nil");
    c->encode(inners, "inners");
    // Bytes have no wire type of their own here: they go out as an array with one unsigned integer
    // per byte.
    c->encode(bytes, "bytes");
  }
  static Record decode(vantry::Decoder& decoder) {
    auto c = decoder.container();
    Record r;
    r.flag = c->decode<bool>("flag");
    r.i8 = c->decode<qint8>("i8");
    r.i16 = c->decode<qint16>("i16");
    r.i32 = c->decode<qint32>("i32");
    r.i64 = c->decode<qint64>("i64");
    r.u8 = c->decode<quint8>("u8");
    r.u16 = c->decode<quint16>("u16");
    r.u32 = c->decode<quint32>("u32");
    r.u64 = c->decode<quint64>("u64");
    r.f = c->decode<float>("f");
    r.d = c->decode<double>("d");
    r.text = c->decode<QString>("text");
    r.present = c->decodeIfPresent<QString>("present");
    r.absent = c->decodeIfPresent<QString>("absent");
    r.nil = c->decodeIfPresent<qint32>("nil");
    r.inners = c->decode<std::vector<Inner>>("inners");
    r.bytes = c->decode<QByteArray>("bytes");
    return r;
  }
  // Compares f and d exactly, so the round trip may not lose a single bit of either.
  friend bool operator==(const Record&, const Record&) = default;
};

// Looks up a key that must be there. A missing one is recorded as a failure naming the key, and an
// empty Object is returned so that the test goes on instead of dereferencing an empty optional.
Object entry(const Object& dictionary, const char* key) {
  const std::optional<Object> value = dictionary.dictionaryValue(QByteArray(key));
  EXPECT_TRUE(value) << key;
  return value.value_or(Object());
}

// A value whose encoding is given by a function, for the container cases.
struct Custom {
  // Has to write something to the encoder it gets: a body that writes nothing makes the encode
  // fail with an EncodingError. It can run more than once, since some tests encode the same value
  // by two routes.
  std::function<void(vantry::Encoder&)> body;
  void encode(vantry::Encoder& encoder) const { body(encoder); }
};

}  // namespace

// Uses the ends of the ranges where truncation would show. The largest quint64 does not fit a
// signed 64-bit integer, which is why unsigned values need a wire type of their own.
TEST(XPCCoder, RoundTripsWithTheMapping) {
  Record record;
  record.flag = true;
  record.i8 = -1;
  record.i16 = -300;
  record.i32 = -70000;
  record.i64 = std::numeric_limits<qint64>::min();
  record.u8 = 255;
  record.u16 = 65535;
  record.u32 = 4000000000u;
  record.u64 = std::numeric_limits<quint64>::max();
  record.f = 0.1f;
  record.d = 0.1;
  record.text = QStringLiteral("grüße");
  record.present = QStringLiteral("here");
  // The second element has an empty list, which must arrive as an empty array and not disappear.
  record.inners = {{QStringLiteral("a"), {1, 2}}, {QStringLiteral("b"), {}}};
  // The length is explicit because the first byte is NUL.
  record.bytes = QByteArray("\0\xff", 2);

  const Object object = XPCEncoder::encode(record);
  ASSERT_TRUE(object.isDictionary());
  // Compares identity and not just value: true is one shared object, so the encoder must hand out
  // that one.
  EXPECT_TRUE(entry(object, "flag").isSameObject(Object::createBool(true)));
  EXPECT_EQ(entry(object, "i8").type(), xpc::Type::int64);
  EXPECT_EQ(entry(object, "i8").int64Value(), -1);
  EXPECT_EQ(entry(object, "u8").type(), xpc::Type::uint64);
  EXPECT_EQ(entry(object, "u8").uint64Value(), 255u);
  EXPECT_EQ(entry(object, "u64").type(), xpc::Type::uint64);
  // The float is widened to a double unchanged, giving the exact value of 0.1f. Going through
  // decimal text would give 0.1 and fail here.
  EXPECT_EQ(entry(object, "f").doubleValue(), 0.100000001490116119384765625);
  EXPECT_EQ(entry(object, "text").stringBytes(), QStringLiteral("grüße").toUtf8());
  // An absent optional leaves no key, while the explicit null checked next does have one.
  EXPECT_FALSE(object.dictionaryValue(QByteArrayLiteral("absent")));
  EXPECT_TRUE(entry(object, "nil").isNull());
  EXPECT_TRUE(entry(object, "inners").isArray());
  EXPECT_TRUE(entry(object, "inners").arrayValue(1)->dictionaryValue(QByteArrayLiteral("values"))->isArray());
  EXPECT_EQ(entry(object, "bytes").arrayValue(1)->uint64Value(), 255u);

  EXPECT_EQ(XPCDecoder::decode<Record>(object), record);
}

TEST(XPCCoder, TopLevelValuesAndEmptyContainers) {
  // The literal has three characters, but an XPC string ends at the first NUL, so just "a" is
  // stored.
  EXPECT_EQ(XPCEncoder::encode(QStringLiteral("a\0b")).stringBytes(), QByteArrayLiteral("a"));
  EXPECT_EQ(XPCEncoder::encode(qint16(-5)).int64Value(), -5);
  EXPECT_TRUE(XPCEncoder::encode(std::optional<QString>()).isNull());
  EXPECT_TRUE(XPCEncoder::encode(std::vector<qint32>()).isArray());
  // Asking for the container is enough to create the dictionary, even when nothing is written to
  // it.
  const Object empty = XPCEncoder::encode(Custom{[](vantry::Encoder& e) { e.container(); }});
  EXPECT_TRUE(empty.isDictionary());
  EXPECT_EQ(empty.dictionaryCount(), 0u);
  EXPECT_EQ(XPCDecoder::decode<float>(XPCEncoder::encode(0.1f)), 0.1f);
  EXPECT_EQ(XPCDecoder::decode<std::optional<qint32>>(Object::createNull()), std::nullopt);
}

// These cases call containers in unusual orders. A body writes, and its check looks at the
// finished object, so what counts is the result and not when a write took effect.
TEST(XPCCoder, ContainerCases) {
  struct Case {
    const char* name;
    std::function<void(vantry::Encoder&)> body;
    std::function<void(const Object&)> check;
  };
  const std::vector<Case> cases = {
      {"second write under a key wins",
       [](vantry::Encoder& e) {
         auto c = e.container();
         c->encode(qint32(1), "k");
         // Replaces the first value although its type differs; the dictionary does not keep both.
         c->encode(QStringLiteral("two"), "k");
       },
       [](const Object& o) { EXPECT_EQ(entry(o, "k").stringBytes(), QByteArrayLiteral("two")); }},
      {"nested containers written after creation",
       [](vantry::Encoder& e) {
         auto c = e.container();
         auto list = c->nestedUnkeyedContainer("list");
         // The nested container takes position 0 when it is created, not when it is written, so
         // the null added last ends up at position 1.
         auto inner = list->nestedContainer();
         inner->encode(true, "deep");
         list->encodeNil();
       },
       [](const Object& o) {
         const Object list = entry(o, "list");
         ASSERT_EQ(list.arrayCount(), 2u);
         EXPECT_TRUE(list.arrayValue(0)->dictionaryValue(QByteArrayLiteral("deep"))->boolValue());
         EXPECT_TRUE(list.arrayValue(1)->isNull());
       }},
      {"unused keyed super encoder writes nothing", [](vantry::Encoder& e) { e.container()->superEncoder(); },
       [](const Object& o) { EXPECT_EQ(o.dictionaryCount(), 0u); }},
      {"unused unkeyed super encoder leaves null",
       [](vantry::Encoder& e) { e.unkeyedContainer()->superEncoder(); },
       [](const Object& o) {
         // In a list the position is taken as soon as the super encoder is asked for, and a null
         // holds it. A keyed super encoder that is not used leaves no entry, as the case before
         // shows.
         ASSERT_EQ(o.arrayCount(), 1u);
         EXPECT_TRUE(o.arrayValue(0)->isNull());
       }},
      {"super encoder asked twice keeps the second",
       [](vantry::Encoder& e) {
         auto super = e.container()->superEncoder();
         super->container()->encode(qint32(1), "first");
         // A second container() call on the super encoder starts afresh, so the entry "first" is
         // lost. Keep the returned container when several values belong together.
         super->container()->encode(qint32(2), "second");
       },
       [](const Object& o) {
         const Object super = entry(o, "super");
         EXPECT_FALSE(super.dictionaryValue(QByteArrayLiteral("first")));
         EXPECT_TRUE(super.dictionaryValue(QByteArrayLiteral("second")));
       }},
      {"unkeyed super encoder replaces its null element",
       [](vantry::Encoder& e) {
         auto c = e.unkeyedContainer();
         // Position 0 first holds a null and receives "s" when the super encoder is written. The 3
         // that follows must go to position 1 and not into the gap.
         c->superEncoder()->singleValueContainer()->encode(QStringLiteral("s"));
         c->encode(qint32(3));
       },
       [](const Object& o) {
         EXPECT_EQ(o.arrayValue(0)->stringBytes(), QByteArrayLiteral("s"));
         EXPECT_EQ(o.arrayValue(1)->int64Value(), 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(XPCEncoder::encode(Custom{c.body}));
  }
}

// Checks where the encoder says it is while it runs, and how a foreign exception is reported.
// Inside a container the exception is wrapped in an EncodingError with the path to the value; at
// the top level it passes through unchanged.
TEST(XPCCoder, EncodingPathsAndErrors) {
  CodingPath seen;
  const Custom element{[&](vantry::Encoder& e) {
    // Records the path seen while the element is being encoded; the list index must appear both as
    // a number and as its text.
    seen = e.codingPath();
    e.singleValueContainer()->encode(true);
  }};
  XPCEncoder::encode(Custom{[&](vantry::Encoder& e) { e.unkeyedContainer()->encode(element); }});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].intValue, 0);
  EXPECT_EQ(seen[0].stringValue, QStringLiteral("0"));

  const Custom failing{[](vantry::Encoder&) { throw std::runtime_error("boom"); }};
  try {
    XPCEncoder::encode(
        Custom{[&](vantry::Encoder& e) { e.container()->nestedContainer("a")->encode(failing, "b"); }});
    FAIL() << "no error";
  } catch (const EncodingError& error) {
    // A nested container shares its encoder, whose path no longer holds "a".
    EXPECT_EQ(error.context().codingPath, (CodingPath{"b"}));
    EXPECT_EQ(error.context().debugDescription, QStringLiteral("boom"));
    // Of the foreign exception only the message is kept, as the debug description; it is not
    // attached as an underlying error.
    EXPECT_FALSE(error.context().underlyingError);
  }

  // No top-level object is an invalid value; errors of the value itself pass.
  EXPECT_THROW(XPCEncoder::encode(Custom{[](vantry::Encoder&) {}}), EncodingError);
  EXPECT_THROW(XPCEncoder::encode(failing), std::runtime_error);
}

TEST(XPCCoder, DecodingErrorTable) {
  Object dictionary = Object::createDictionary();
  // 300 fits 16 bits but not 8, so the same entry serves the row on sign, the row on width and the
  // row on doubles.
  dictionary.dictionarySetValue(QByteArrayLiteral("int"), Object::createInt64(300));
  dictionary.dictionarySetValue(QByteArrayLiteral("uint"), Object::createUInt64(1));
  dictionary.dictionarySetValue(QByteArrayLiteral("nil"), Object::createNull());
  dictionary.dictionarySetValue(QByteArrayLiteral("list"), Object::createArray());
  Object array = Object::createArray();
  array.arrayAppend(Object::createInt64(1));

  using Kind = DecodingError::Kind;
  struct Case {
    const char* name;
    Object message;
    std::function<void(vantry::Decoder&)> read;
    Kind kind;
    CodingPath path;
    QString description;
  };
  const QString mismatch = QStringLiteral("Type mismatch.");
  // A scalar of the wrong kind is a typeMismatch, while a wrong shape, such as an array where a
  // keyed container is wanted, is dataCorrupted. Kinds are not converted even when the value would
  // fit: the unsigned 1 is refused as a qint64 and the signed 300 as a double. Reading past the
  // end reports the path of the list, without an index. The word template in the lambdas is needed
  // because d has a deduced type.
  const std::vector<Case> cases = {
      {"int64 as unsigned",
       dictionary,
       [](auto& d) { d.container()->template decode<quint32>("int"); },
       Kind::typeMismatch,
       {"int"},
       mismatch},
      {"uint64 as signed",
       dictionary,
       [](auto& d) { d.container()->template decode<qint64>("uint"); },
       Kind::typeMismatch,
       {"uint"},
       mismatch},
      {"int64 as double",
       dictionary,
       [](auto& d) { d.container()->template decode<double>("int"); },
       Kind::typeMismatch,
       {"int"},
       mismatch},
      {"int64 too wide for 8 bits",
       dictionary,
       [](auto& d) { d.container()->template decode<qint8>("int"); },
       Kind::typeMismatch,
       {"int"},
       mismatch},
      {"null as bool",
       dictionary,
       [](auto& d) { d.container()->template decode<bool>("nil"); },
       Kind::typeMismatch,
       {"nil"},
       mismatch},
      {"missing key",
       dictionary,
       [](auto& d) { d.container()->template decode<QString>("gone"); },
       Kind::keyNotFound,
       {"gone"},
       QStringLiteral("Could not find key gone")},
      {"decodeNil of a missing key",
       dictionary,
       [](auto& d) { d.container()->decodeNil("gone"); },
       Kind::keyNotFound,
       {"gone"},
       QStringLiteral("Could not find key gone")},
      {"missing super",
       dictionary,
       [](auto& d) { d.container()->superDecoder(); },
       Kind::keyNotFound,
       {vantry::XPCCodingKey::super()},
       QStringLiteral("Could not find key super")},
      {"array as keyed",
       array,
       [](auto& d) { d.container(); },
       Kind::dataCorrupted,
       {},
       QStringLiteral("Did not find xpc dictionary in keyed container")},
      {"dictionary as unkeyed",
       dictionary,
       [](auto& d) { d.unkeyedContainer(); },
       Kind::dataCorrupted,
       {},
       QStringLiteral("Did not find xpc array in unkeyed container.")},
      {"nested unkeyed over an int",
       dictionary,
       [](auto& d) { d.container()->nestedUnkeyedContainer("int"); },
       Kind::dataCorrupted,
       {"int"},
       QStringLiteral("Did not find xpc array in unkeyed container.")},
      {"nested keyed over an array",
       dictionary,
       [](auto& d) { d.container()->nestedContainer("list"); },
       Kind::dataCorrupted,
       {"list"},
       QStringLiteral("Did not find xpc dictionary in keyed container")},
      {"past the end",
       Object::createArray(),
       [](auto& d) { d.unkeyedContainer()->template decode<qint32>(); },
       Kind::dataCorrupted,
       {},
       QStringLiteral("Reached end of unkeyed container.")},
      {"element of another type",
       array,
       [](auto& d) { d.unkeyedContainer()->template decode<QString>(); },
       Kind::typeMismatch,
       {CodingKey::fromInt(0)},
       mismatch},
      {"single value of another type",
       array,
       [](auto& d) { d.singleValueContainer()->template decode<bool>(); },
       Kind::typeMismatch,
       {},
       mismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoder = std::make_shared<XPCDecoder>(c.message, CodingPath());
    try {
      c.read(*decoder);
      // Records the failure without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << "no error";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_EQ(error.context().codingPath, c.path);
      EXPECT_EQ(error.context().debugDescription, c.description);
      // The failing key belongs to the error's path alone. The decoder's own path must be empty
      // after the throw, or later errors from it would name the wrong place.
      EXPECT_TRUE(decoder->codingPath().empty());
    }
  }
}

TEST(XPCCoder, DecodingEdgeCases) {
  Object dictionary = Object::createDictionary();
  dictionary.dictionarySetValue(QByteArrayLiteral("nil"), Object::createNull());
  // FF is not valid UTF-8. Reading this string gives a replacement character and not an error.
  dictionary.dictionarySetValue(QByteArrayLiteral("bad"), Object::createString(QByteArray("a\xff", 2)));
  // The decoder handle is a temporary and is gone after this statement, so the container must
  // itself keep alive what it reads from.
  auto keyed = std::make_shared<XPCDecoder>(dictionary, CodingPath())->container();
  EXPECT_TRUE(keyed->decodeNil("nil"));
  EXPECT_EQ(keyed->decodeIfPresent<bool>("nil"), std::nullopt);
  EXPECT_EQ(keyed->decodeIfPresent<bool>("gone"), std::nullopt);
  EXPECT_EQ(keyed->decode<QString>("bad"), QStringLiteral("a\uFFFD"));
  // Both entries are listed, the one holding null included.
  EXPECT_EQ(keyed->allKeys().size(), 2u);

  Object array = Object::createArray();
  array.arrayAppend(Object::createInt64(5));
  array.arrayAppend(Object::createNull());
  array.arrayAppend(Object::createNull());
  auto unkeyed = std::make_shared<XPCDecoder>(array, CodingPath())->unkeyedContainer();
  // A failed read must not advance, so the same 5 can be read again with a fitting type. From
  // there the index goes 0, 1 after the 5, 2 after the null and 3 after the super decoder, which
  // is the end.
  EXPECT_THROW(unkeyed->decode<quint8>(), DecodingError);
  EXPECT_EQ(unkeyed->currentIndex(), 0);
  EXPECT_EQ(unkeyed->decode<qint8>(), 5);
  EXPECT_EQ(unkeyed->decodeIfPresent<qint8>(), std::nullopt);  // consumes the null
  unkeyed->superDecoder();                                     // consumes whatever is next
  EXPECT_TRUE(unkeyed->isAtEnd());
  // At the end an optional read answers nullopt, where a plain decode would throw.
  EXPECT_EQ(unkeyed->decodeIfPresent<qint8>(), std::nullopt);

  auto empty = std::make_shared<XPCDecoder>(Object::createArray(), CodingPath())->unkeyedContainer();
  EXPECT_EQ(empty->count(), 0);
  EXPECT_TRUE(empty->isAtEnd());
}

// Values are written straight into the wire form when they encode in
// nesting order, and built as objects otherwise; both must give the same
// bytes, and the same bytes as before.
TEST(XPCCoder, WritingStraightIntoTheWireFormGivesTheBytesOfTheObject) {
  // The reference route: encodeContinuing with an empty starting path builds the value as objects.
  const auto built = [](const Custom& value) {
    return XPCEncoder::encodeContinuing(vantry::EncodableRef(value),
                                        std::make_shared<vantry::XPCCodingPath>(CodingPath()));
  };
  const Custom failing{[](vantry::Encoder&) { throw std::runtime_error("boom"); }};
  // Its keys are out of order and "alpha" comes twice. The string written first must vanish
  // without trace and 7 remain, so a straight writer cannot simply append entries as they arrive.
  const Custom record{[](vantry::Encoder& e) {
    auto c = e.container();
    c->encode(qint32(-1), "zeta");
    c->encode(QStringLiteral("grüße\0cut"), "alpha");
    c->encode(0.5f, "mid");
    c->encode(quint8(7), "alpha");
  }};
  struct Case {
    const char* name;
    Custom value;
  };
  const std::vector<Case> cases = {
      {"keys out of order and repeated", record},
      {"a key cut at NUL", Custom{[](vantry::Encoder& e) {
         auto c = e.container();
         // The key has three characters and is cut at the NUL, which makes it equal to the "k" of
         // the next line. One entry with the value false must remain.
         c->encode(true, CodingKey(QString::fromUtf8("k\0x", 3)));
         c->encode(false, "k");
       }}},
      {"nested records in a list", Custom{[&](vantry::Encoder& e) {
         auto list = e.unkeyedContainer();
         for (int i = 0; i < 3; ++i) list->encode(record);
         // This inner list is never closed explicitly; the next write to its parent ends it. The
         // outer list has five elements: three records, this list and the list of strings.
         auto inner = list->nestedUnkeyedContainer();
         inner->encodeNil();
         list->encode(std::vector<QString>{QStringLiteral("a"), QString()});
       }}},
      {"a container ended by its parent", Custom{[](vantry::Encoder& e) {
         auto c = e.container();
         auto b = c->nestedContainer("b");
         b->encode(qint64(1), "y");
         b->encode(qint64(2), "x");
         // Writes to the parent while b is still open, so b must be closed before "a" is added.
         // The keys of both levels also arrive in reverse order.
         c->encode(qint64(3), "a");
       }}},
      {"a failed entry leaves nothing", Custom{[&](vantry::Encoder& e) {
         auto c = e.unkeyedContainer();
         c->encode(qint32(1));
         // The failed element may not keep its place. The nested container asked for next takes
         // position 1, and the count of 2 stands for the integer and that container.
         EXPECT_THROW(c->encode(failing), EncodingError);
         auto k = c->nestedContainer();
         EXPECT_THROW(k->encode(failing, "f"), EncodingError);
         k->encode(qint32(2), "g");
         EXPECT_EQ(c->count(), 2);
       }}},
      {"a container written after it ended", Custom{[](vantry::Encoder& e) {
         auto c = e.container();
         auto late = c->nestedUnkeyedContainer("late");
         c->encode(qint32(1), "a");
         // By now the parent has moved on to another key, so this element cannot just be appended
         // to the bytes written so far. It must still arrive in the list under "late".
         late->encode(qint32(2));
       }}},
      {"a super encoder", Custom{[](vantry::Encoder& e) {
         auto c = e.unkeyedContainer();
         c->superEncoder()->singleValueContainer()->encode(QStringLiteral("s"));
         c->encode(qint32(3));
       }}},
      {"a single value of a value",
       Custom{[&](vantry::Encoder& e) { e.singleValueContainer()->encode(record); }}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The body runs once for each route, so it must do the same thing both times.
    const Object direct = XPCEncoder::encode(c.value);
    const Object object = built(c.value);
    EXPECT_TRUE(direct.equals(object)) << direct.description().toStdString();
    // Equal objects are not enough: the frames also have to agree in the order of keys and in
    // every length.
    EXPECT_EQ(xpc::Wire::encodeFrame(direct), xpc::Wire::encodeFrame(object));
  }
}

// Long lists are encoded in runs on several threads and joined: the bytes,
// and a failure's coding path, are those of encoding the list whole.
TEST(XPCCoder, ALongListEncodedInRunsGivesTheBytesOfTheWholeList) {
  // Records differ in length, so a run joined in the wrong place changes the bytes: record 7 holds
  // the values 7, 7, and record 5 holds none. Elements may be encoded on different threads, which
  // is why i is captured by value and nothing is shared.
  const auto record = [](int i) {
    return Custom{[i](vantry::Encoder& e) {
      auto c = e.container();
      c->encode(QStringLiteral("name %1").arg(i), "name");
      c->encode(std::vector<qint32>(std::size_t(i % 5), i), "values");
      c->encode(qint64(i), "a");
    }};
  };
  // Builds count records and puts oddOne at position odd. Where no special element is wanted,
  // position 0 is filled with record(0), which would stand there anyway.
  const auto list = [&](std::size_t count, std::size_t odd, const Custom& oddOne) {
    std::vector<Custom> values;
    for (std::size_t i = 0; i < count; ++i) values.push_back(i == odd ? oddOne : record(int(i)));
    return values;
  };
  // Uses a super encoder, so this element is built as objects while its neighbours can be written
  // directly. The join has to accept both kinds.
  const Custom superEncoding{[](vantry::Encoder& e) {
    e.unkeyedContainer()->superEncoder()->singleValueContainer()->encode(QStringLiteral("s"));
  }};
  struct Case {
    const char* name;
    std::vector<Custom> values;
  };
  const std::vector<Case> cases = {
      {"just long enough", list(512, 0, record(0))},
      {"a last short run", list(1000, 0, record(0))},
      {"an element that builds objects", list(700, 600, superEncoding)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Object joined = XPCEncoder::encode(c.values);
    const Object whole = XPCEncoder::encodeContinuing(vantry::EncodableRef(c.values),
                                                      std::make_shared<vantry::XPCCodingPath>(CodingPath()));
    // Checked apart from the bytes because each run has its own number of elements and the joined
    // list must state their sum.
    EXPECT_EQ(joined.arrayCount(), c.values.size());
    EXPECT_EQ(xpc::Wire::encodeFrame(joined), xpc::Wire::encodeFrame(whole));
  }

  const Custom failing{[](vantry::Encoder&) { throw std::runtime_error("boom"); }};
  try {
    XPCEncoder::encode(list(900, 555, failing));
    ADD_FAILURE() << "no error";
  } catch (const EncodingError& error) {
    ASSERT_EQ(error.context().codingPath.size(), 1u);
    // The index must be that of the whole list. If a run began at 512, the failing element would
    // be number 43 within it, and that must not be what the error reports.
    EXPECT_EQ(error.context().codingPath[0].intValue, 555);
  }
}

// A received message is read in place from its bytes; every read must
// answer as reading the objects does, errors and paths included.
TEST(XPCCoder, ReadingReceivedBytesAnswersAsReadingObjects) {
  Object record = Object::createDictionary();
  record.dictionarySetValue(QByteArrayLiteral("int"), Object::createInt64(300));
  record.dictionarySetValue(QByteArrayLiteral("uint"), Object::createUInt64(7));
  record.dictionarySetValue(QByteArrayLiteral("pi"), Object::createDouble(3.25));
  record.dictionarySetValue(QByteArrayLiteral("nil"), Object::createNull());
  record.dictionarySetValue(QByteArrayLiteral("yes"), Object::createBool(true));
  record.dictionarySetValue(QByteArrayLiteral("bad"), Object::createString(QByteArray("a\xff", 2)));
  // More fields than a record usually has.
  for (const char* key : {"f1", "f2", "f3"})
    record.dictionarySetValue(QByteArray(key), Object::createInt64(1));
  Object list = Object::createArray();
  list.arrayAppend(Object::createInt64(5));
  list.arrayAppend(Object::createNull());
  // A copy, taken before "list" is added to record below. With record itself in the list, the two
  // would contain each other and the message could not be written out.
  list.arrayAppend(record.copy());
  record.dictionarySetValue(QByteArrayLiteral("list"), list);
  Object message = Object::createArray();
  message.arrayAppend(record);
  message.arrayAppend(list);

  // The outcome of a read as text: the values read, or the error.
  using Read = std::function<QString(vantry::Decoder&)>;
  // Runs a read and turns either result into text, so that values and errors compare in one step.
  // An error text holds the kind, the path and the description, so a difference in any of these
  // shows up.
  const auto outcome = [](const Read& read, vantry::Decoder& decoder) {
    try {
      return read(decoder);
    } catch (const DecodingError& error) {
      return QStringLiteral("error %1 at %2: %3")
          .arg(int(error.kind()))
          .arg(vantry::codingPathDescription(error.context().codingPath), error.context().debugDescription);
    }
  };
  // Opens the record at position 0. The outer list container is a temporary, so the returned one
  // has to work without it.
  const auto first = [](vantry::Decoder& d) { return d.unkeyedContainer()->nestedContainer(); };
  struct Case {
    const char* name;
    Read read;
  };
  // No row states an expected value: what the object reader answers is the reference. Rows that
  // end in an error are as useful as those that succeed.
  const std::vector<Case> cases = {
      {"fields",
       [&](vantry::Decoder& d) {
         auto c = first(d);
         return QStringLiteral("%1 %2 %3 %4 %5")
             .arg(c->template decode<qint16>("int"))
             .arg(c->template decode<quint8>("uint"))
             .arg(c->template decode<float>("pi"))
             .arg(c->template decode<bool>("yes"))
             .arg(c->template decode<QString>("bad"));
       }},
      {"keys",
       [&](vantry::Decoder& d) {
         QStringList keys;
         // The keys are joined in the order given, so both readers must also list them in the same
         // order.
         for (const CodingKey& key : first(d)->allKeys()) keys << key.stringValue;
         return keys.join(QLatin1Char(','));
       }},
      {"absent and nil",
       [&](vantry::Decoder& d) {
         auto c = first(d);
         return QStringLiteral("%1 %2 %3")
             .arg(c->contains("gone"))
             .arg(c->decodeNil("nil"))
             .arg(c->template decodeIfPresent<bool>("nil").has_value());
       }},
      {"too wide",
       [&](vantry::Decoder& d) { return QString::number(first(d)->template decode<qint8>("int")); }},
      {"signed as unsigned",
       [&](vantry::Decoder& d) { return QString::number(first(d)->template decode<quint64>("int")); }},
      {"missing key",
       [&](vantry::Decoder& d) { return QString::number(first(d)->template decode<qint64>("gone")); }},
      {"nil as a value", [&](vantry::Decoder& d) { return first(d)->template decode<QString>("nil"); }},
      {"list in place of a record",
       [&](vantry::Decoder& d) {
         return QString::number(first(d)->nestedContainer("list")->allKeys().size());
       }},
      {"record in place of a list",
       [&](vantry::Decoder& d) { return QString::number(first(d)->nestedUnkeyedContainer("pi")->count()); }},
      {"list elements",
       [&](vantry::Decoder& d) {
         // The list is 5, null and a record. The nested read wants the record to be next, so a
         // decodeNil that meets something other than null may not step over it. The last decode
         // runs past the third element, and its error is the outcome.
         auto c = first(d)->nestedUnkeyedContainer("list");
         QString out = QString::number(c->count());
         out += QString::number(c->template decode<qint32>());
         out += QString::number(c->decodeNil());
         out += QString::number(c->decodeNil());
         out += QString::number(c->currentIndex());
         out += QString::number(c->nestedContainer()->template decode<qint64>("int"));
         out += QString::number(c->isAtEnd());
         return out + QString::number(c->template decode<qint32>());
       }},
      {"failed element read consumes nothing",
       [&](vantry::Decoder& d) {
         auto c = d.unkeyedContainer();
         auto inner = c->nestedUnkeyedContainer();
         return outcome([&](vantry::Decoder&) { return QString::number(inner->template decode<quint8>()); },
                        d) +
                QString::number(inner->currentIndex()) + QString::number(c->currentIndex());
       }},
      {"nested value and super decoder",
       [&](vantry::Decoder& d) {
         auto c = d.unkeyedContainer();
         const auto inner = c->template decode<std::vector<std::optional<qint64>>>();
         (void)inner;
         auto super = c->superDecoder();
         return QString::number(super->container()->template decode<qint64>("int")) +
                QString::number(c->isAtEnd());
       }},
      {"single value of a record",
       [&](vantry::Decoder& d) {
         // A super decoder for a key stands on the value of that key, so a single-value read gives
         // 3.25 directly, with no container in between.
         return QString::number(d.unkeyedContainer()
                                    ->nestedContainer()
                                    ->superDecoder("pi")
                                    ->singleValueContainer()
                                    ->template decode<double>());
       }},
      {"unkeyed over a record",
       [&](vantry::Decoder& d) {
         // The entry "yes" is a bool and has no elements, so both readers must report the same
         // error for it.
         return QString::number(first(d)->superDecoder("yes")->unkeyedContainer()->count());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Decoders are made anew for each row, so no row depends on how far another has read.
    auto objects = std::make_shared<XPCDecoder>(message, CodingPath());
    // The frame is a header followed by the payload, and decodePayload takes the payload alone, so
    // the header's kHeaderLength bytes are cut off first.
    const Object received =
        xpc::Wire::decodePayload(xpc::Wire::encodeFrame(message).mid(xpc::Wire::kHeaderLength));
    const std::shared_ptr<vantry::Decoder> bytes = XPCDecoder::makeDecoder(received);
    EXPECT_EQ(outcome(c.read, *bytes), outcome(c.read, *objects));
  }
}
