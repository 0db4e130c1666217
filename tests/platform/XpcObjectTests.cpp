/*
 * Pins down how xpc::Object handles behave. Containers are shared until copy() is called, null and
 * each boolean are single objects, and a lookup or typed read that finds nothing suitable answers
 * an empty value instead of failing. Strings and keys end at their first NUL, and a dictionary
 * keeps one value per key.
 */
#include "platform/xpc/Object.h"

#include <gtest/gtest.h>

using xpc::Object;

TEST(XpcObject, ContainersAreSharedByReference) {
  Object parent = Object::createDictionary();
  Object child = Object::createArray();
  parent.dictionarySetValue(QByteArrayLiteral("list"), child);
  child.arrayAppend(Object::createInt64(7));  // written after insertion
  ASSERT_EQ(parent.dictionaryValue(QByteArrayLiteral("list"))->arrayCount(), 1u);
  EXPECT_EQ(parent.dictionaryValue(QByteArrayLiteral("list"))->arrayValue(0)->int64Value(), 7);

  // copy() has to reach nested containers too: the shared child grows to two elements below, while
  // the list inside the copy keeps one.
  Object copy = parent.copy();
  child.arrayAppend(Object::createInt64(8));
  EXPECT_EQ(copy.dictionaryValue(QByteArrayLiteral("list"))->arrayCount(), 1u);
}

TEST(XpcObject, SingletonsAndTypes) {
  EXPECT_TRUE(Object::createBool(true).isSameObject(Object::createBool(true)));
  EXPECT_FALSE(Object::createBool(true).isSameObject(Object::createBool(false)));
  EXPECT_TRUE(Object().isSameObject(Object::createNull()));
  EXPECT_EQ(Object::createInt64(-1).type(), xpc::Type::int64);
  EXPECT_EQ(Object::createUInt64(1).type(), xpc::Type::uint64);
  // Readers of another type answer the empty value.
  EXPECT_EQ(Object::createInt64(-1).uint64Value(), 0u);
  EXPECT_FALSE(Object::createInt64(1).equals(Object::createUInt64(1)));
}

TEST(XpcObject, StringsAndKeysStopAtNul) {
  // The explicit length of 5 carries the NUL and the bytes after it into the QByteArray, so the
  // cut to two bytes is made by createString.
  EXPECT_EQ(Object::createString(QByteArray("ab\0cd", 5)).stringBytes(), QByteArrayLiteral("ab"));
  Object dictionary = Object::createDictionary();
  dictionary.dictionarySetValue(QByteArray("k\0x", 3), Object::createInt64(1));
  EXPECT_TRUE(dictionary.dictionaryValue(QByteArrayLiteral("k")).has_value());
  EXPECT_EQ(dictionary.dictionaryCount(), 1u);
}

TEST(XpcObject, DictionaryWritesReplaceAndApplyStops) {
  Object dictionary = Object::createDictionary();
  dictionary.dictionarySetValue(QByteArrayLiteral("a"), Object::createInt64(1));
  dictionary.dictionarySetValue(QByteArrayLiteral("a"), Object::createInt64(2));
  dictionary.dictionarySetValue(QByteArrayLiteral("b"), Object::createInt64(3));
  EXPECT_EQ(dictionary.dictionaryValue(QByteArrayLiteral("a"))->int64Value(), 2);
  int visited = 0;
  // The first call makes visited 1, and 1 < 1 is false, so the walk must end there although a
  // second key is left.
  dictionary.dictionaryApply([&](const QByteArray&, const Object&) { return ++visited < 1; });
  EXPECT_EQ(visited, 1);
  EXPECT_FALSE(dictionary.dictionaryValue(QByteArrayLiteral("missing")).has_value());
  EXPECT_FALSE(Object::createArray().arrayValue(0).has_value());
}
