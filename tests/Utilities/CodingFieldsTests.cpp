/*
 * Codes one Shape through two wrappers, one driven by field lists and one written out by hand, and
 * compares both the XPC objects and what is read back. A test builds a full Shape, changes either
 * the shape before coding or the written object after it, then decodes. Success and DecodingError
 * alike are folded into an Outcome, so a single equality covers values and failures. Expected
 * values are also stated outright, because two codings that agree could still be wrong together.
 */
#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <variant>

using namespace vantry;
using xpc::Object;

// Every kind of field, checked against the same type coded by hand the way
// keyed types were written before field lists: both must write equal
// objects, read the same values and fail with the same error.

namespace {

// Point is coded by its own field list whichever wrapper holds it. Comparing ByFields with ByHand
// therefore tests only the fields of Shape; the nested cases pin down Point by naming the expected
// path.
struct Point {
  qint32 x = 0;
  QString name;

  void encode(Encoder& encoder) const;
  static Point decode(Decoder& decoder);
  friend bool operator==(const Point&, const Point&) = default;
};

// Member pointers need the complete Point, so the list follows the type, and encode and decode,
// which use the list, are defined after it.
constexpr auto kPointFields = std::tuple{requiredField("x", &Point::x), requiredField("name", &Point::name)};

void Point::encode(Encoder& encoder) const { encodeFields(encoder, *this, kPointFields); }
Point Point::decode(Decoder& decoder) { return decodeFields<Point>(decoder, kPointFields); }

// Holds one member for each way a field can be coded: plain, the two optional kinds, nested,
// vector, converted and reached through accessors.
class Shape {
 public:
  qint32 count = 0;
  std::optional<QString> label;
  std::optional<qint64> marker;
  Point origin;
  std::vector<Point> corners;
  QStringList tags;  // on the wire as a vector of texts

  double scale() const { return m_scale; }
  void setScale(double scale) { m_scale = scale; }

  friend bool operator==(const Shape&, const Shape&) = default;

 private:
  // Private, so the field list can't take a member pointer and has to go through scale() and
  // setScale().
  double m_scale = 1;
};

// An empty label leaves its key out, while an empty marker still writes its key with nil. Tags
// pass through a pair of closures, because the wire type differs from the member type. A shape
// with all values set thus gives 7 keys, and one without a label gives 6.
constexpr auto kShapeFields = std::tuple{
    requiredField("count", &Shape::count),
    ifPresentField("label", &Shape::label),
    nilWhenAbsentField("marker", &Shape::marker),
    requiredField("origin", &Shape::origin),
    requiredField("corners", &Shape::corners),
    requiredField(
        "tags", [](const Shape& shape) { return std::vector<QString>(shape.tags.begin(), shape.tags.end()); },
        [](Shape& shape, std::vector<QString> tags) { shape.tags = QStringList(tags.begin(), tags.end()); }),
    requiredField("scale", &Shape::scale, &Shape::setScale),
};

// The two codings of a Shape, each a serialisable value of its own.
struct ByFields {
  Shape shape;
  void encode(Encoder& encoder) const { encodeFields(encoder, shape, kShapeFields); }
  static ByFields decode(Decoder& decoder) { return {decodeFields<Shape>(decoder, kShapeFields)}; }
};

struct ByHand {
  Shape shape;
  void encode(Encoder& encoder) const {
    auto c = encoder.container();
    c->encode(shape.count, "count");
    c->encodeIfPresent(shape.label, "label");
    // Encoding the optional itself, not through encodeIfPresent, is what writes an explicit nil
    // when marker is empty.
    c->encode(shape.marker, "marker");
    c->encode(shape.origin, "origin");
    c->encode(shape.corners, "corners");
    c->encode(std::vector<QString>(shape.tags.begin(), shape.tags.end()), "tags");
    c->encode(shape.scale(), "scale");
  }
  static ByHand decode(Decoder& decoder) {
    auto c = decoder.container();
    ByHand result;
    Shape& s = result.shape;
    s.count = c->decode<qint32>("count");
    s.label = c->decodeIfPresent<QString>("label");
    // The two optional kinds differ only in writing: on reading, a missing key and a nil both give
    // an empty optional, so marker is read just as label is.
    s.marker = c->decodeIfPresent<qint64>("marker");
    s.origin = c->decode<Point>("origin");
    s.corners = c->decode<std::vector<Point>>("corners");
    const auto tags = c->decode<std::vector<QString>>("tags");
    s.tags = QStringList(tags.begin(), tags.end());
    s.setScale(c->decode<double>("scale"));
    return result;
  }
};

// Every field differs from its default, for example count 3 against 0 and scale 0.5 against 1, so
// a field lost in coding shows up as an unequal shape.
Shape fullShape() {
  Shape shape;
  shape.count = 3;
  shape.label = QStringLiteral("triangle");
  shape.marker = -9;
  shape.origin = {1, QStringLiteral("o")};
  shape.corners = {{2, QStringLiteral("a")}, {3, QStringLiteral("b")}};
  shape.tags = {QStringLiteral("t1"), QStringLiteral("t2")};
  shape.setScale(0.5);
  return shape;
}

// What reading gave: the shape, or the error's kind, key, path and text.
struct Failure {
  DecodingError::Kind kind;
  std::optional<CodingKey> key;
  QString path;
  QString description;
  friend bool operator==(const Failure&, const Failure&) = default;
};
using Outcome = std::variant<Shape, Failure>;

// Codec needs a static decode and a member named shape. Only DecodingError becomes a Failure; any
// other exception goes on to the test and fails it.
template <class Codec>
Outcome readShape(const Object& message) {
  try {
    return XPCDecoder::decode<Codec>(message).shape;
  } catch (const DecodingError& error) {
    return Failure{error.kind(), error.key(), codingPathDescription(error.context().codingPath),
                   error.context().debugDescription};
  }
}

}  // namespace

TEST(CodingFields, WriteAsTheHandCodedTypeAndReadBack) {
  struct Case {
    const char* name;
    // Edits a fresh full shape before it is coded; check then looks at the object that was
    // written.
    std::function<void(Shape&)> change;
    std::function<void(const Object&)> check;
  };
  // The unchanged shape must write one key per field: count, label, marker, origin, corners, tags
  // and scale. The last case swaps in a default Shape, whose empty corners must still be written
  // as an array of length 0.
  const std::vector<Case> cases = {
      {"every field present", [](Shape&) {}, [](const Object& o) { EXPECT_EQ(o.dictionaryCount(), 7u); }},
      {"absent if-present field is left out", [](Shape& s) { s.label.reset(); },
       [](const Object& o) { EXPECT_FALSE(o.dictionaryValue(QStringLiteral("label"))); }},
      {"absent nil field is an explicit nil", [](Shape& s) { s.marker.reset(); },
       [](const Object& o) { EXPECT_TRUE(o.dictionaryValue(QStringLiteral("marker"))->isNull()); }},
      {"empty vectors and texts", [](Shape& s) { s = Shape(); },
       [](const Object& o) { EXPECT_EQ(o.dictionaryValue(QStringLiteral("corners"))->arrayCount(), 0u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shape shape = fullShape();
    c.change(shape);
    const Object written = XPCEncoder::encode(ByFields{shape});
    EXPECT_TRUE(written.equals(XPCEncoder::encode(ByHand{shape}))) << written.description().toStdString();
    c.check(written);
    // A failed read holds the other alternative of the variant, so it compares unequal to the
    // shape instead of ending the test with an exception.
    EXPECT_EQ(readShape<ByFields>(written), Outcome(shape));
  }
}

namespace {

// The closure keeps only the pointer, so the key must outlive it; the string literals passed here
// do.
auto without(const char* key) {
  return [key](Object& o) { o.dictionaryRemove(key); };
}
auto nil(const char* key) {
  return [key](Object& o) { o.dictionarySetValue(QByteArray(key), Object::createNull()); };
}

// Both codings read the same changed message, and their outcomes must match down to the error
// text. The field-list outcome is returned so that the caller can check it against a value stated
// in the test.
Outcome readBothWays(const std::function<void(Object&)>& change) {
  Object message = XPCEncoder::encode(ByHand{fullShape()});
  change(message);
  const Outcome byFields = readShape<ByFields>(message);
  EXPECT_EQ(byFields, readShape<ByHand>(message));
  return byFields;
}

}  // namespace

TEST(CodingFields, ReadAsTheHandCodedType) {
  struct Case {
    const char* name;
    std::function<void(Object&)> change;
    std::function<void(Shape&)> expected;
  };
  const std::vector<Case> cases = {
      {"missing if-present field reads absent", without("label"), [](Shape& s) { s.label.reset(); }},
      {"nil if-present field reads absent", nil("label"), [](Shape& s) { s.label.reset(); }},
      {"missing nil field reads absent", without("marker"), [](Shape& s) { s.marker.reset(); }},
      {"nil nil field reads absent", nil("marker"), [](Shape& s) { s.marker.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shape expected = fullShape();
    c.expected(expected);
    EXPECT_EQ(readBothWays(c.change), Outcome(expected));
  }
}

TEST(CodingFields, FailAsTheHandCodedType) {
  struct Case {
    const char* name;
    std::function<void(Object&)> change;
    DecodingError::Kind kind;
    const char* path;
  };
  // A missing key gives keyNotFound, whereas a nil or a text in place of a number gives
  // typeMismatch. The path ends with the failing key itself, even when that key is absent, as in
  // "origin.x".
  const std::vector<Case> cases = {
      {"missing required field", without("count"), DecodingError::Kind::keyNotFound, "count"},
      {"missing accessor field", without("scale"), DecodingError::Kind::keyNotFound, "scale"},
      {"missing converted field", without("tags"), DecodingError::Kind::keyNotFound, "tags"},
      {"nil required field", nil("count"), DecodingError::Kind::typeMismatch, "count"},
      {"required field of the wrong type",
       [](Object& o) {
         o.dictionarySetValue(QByteArray("count"), Object::createString(QStringLiteral("3")));
       },
       DecodingError::Kind::typeMismatch, "count"},
      {"missing field of a nested value",
       [](Object& o) { o.dictionaryValue(QStringLiteral("origin"))->dictionaryRemove("x"); },
       DecodingError::Kind::keyNotFound, "origin.x"},
      {"missing field of a vector element",
       [](Object& o) {
         // Indexes count from 0: element 1 is the second corner, and its index becomes a step of
         // its own in the path "corners.1.name".
         o.dictionaryValue(QStringLiteral("corners"))->arrayValue(1)->dictionaryRemove("name");
       },
       DecodingError::Kind::keyNotFound, "corners.1.name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = readBothWays(c.change);
    // std::get throws if the variant holds a Shape, so the test stops here when the read
    // unexpectedly succeeded.
    ASSERT_TRUE(std::holds_alternative<Failure>(outcome));
    EXPECT_EQ(std::get<Failure>(outcome).kind, c.kind);
    EXPECT_EQ(std::get<Failure>(outcome).path.toStdString(), c.path);
  }
}
