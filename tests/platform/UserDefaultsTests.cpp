#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::UserDefaults;

namespace {

ino_t fileNode(const QString& path) {
  struct stat status {};
  return ::stat(path.toLocal8Bit().constData(), &status) == 0 ? status.st_ino : 0;
}

}  // namespace

// A second set keeps exactly what it was given, type and all, in memory and
// in the file, also where QVariant calls the two values equal.
TEST(UserDefaults, ASetKeepsTheValueItWasGivenWithItsType) {
  struct Case {
    const char* name;
    QVariant first;
    QVariant second;
  };
  const Case cases[] = {
      {"a number, then true", QVariant(1), QVariant(true)},
      {"a whole number, then a fraction's", QVariant(1), QVariant(1.0)},
      {"a text, then its number", QVariant(QStringLiteral("1")), QVariant(1)},
      {"bytes, then their text", QVariant(QByteArray("a")), QVariant(QStringLiteral("a"))},
      {"another value", QVariant(QStringLiteral("a")), QVariant(QStringLiteral("b"))},
      {"the same value", QVariant(QByteArray("state")), QVariant(QByteArray("state"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("test.defaults"));
    {
      UserDefaults defaults(path);
      defaults.setValue(QStringLiteral("kept"), QStringLiteral("other"));
      defaults.setValue(QStringLiteral("key"), c.first);
      defaults.setValue(QStringLiteral("key"), c.second);
      EXPECT_EQ(defaults.value(QStringLiteral("key")).typeId(), c.second.typeId());
      EXPECT_EQ(defaults.value(QStringLiteral("key")), c.second);
      defaults.remove(QStringLiteral("absent"));
      defaults.synchronize();
    }
    const UserDefaults reread(path);
    EXPECT_EQ(reread.value(QStringLiteral("key")).typeId(), c.second.typeId());
    EXPECT_EQ(reread.value(QStringLiteral("key")), c.second);
    EXPECT_EQ(reread.value(QStringLiteral("kept")), QVariant(QStringLiteral("other")));
  }
}

// Storing the value already held, or removing a key that is not there,
// leaves the file as it was: a write replaces it with a new one.
TEST(UserDefaults, StoringWhatIsHeldWritesNothing) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("test.defaults"));
  UserDefaults defaults(path);
  defaults.setValue(QStringLiteral("dividers"), QByteArray("state"));
  defaults.synchronize();
  const ino_t written = fileNode(path);
  ASSERT_NE(written, ino_t(0));

  defaults.setValue(QStringLiteral("dividers"), QByteArray("state"));
  defaults.remove(QStringLiteral("absent"));
  defaults.synchronize();
  EXPECT_EQ(fileNode(path), written);

  defaults.setValue(QStringLiteral("dividers"), QByteArray("moved"));
  defaults.synchronize();
  EXPECT_NE(fileNode(path), written);
}
