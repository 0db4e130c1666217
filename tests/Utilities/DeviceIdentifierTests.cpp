/*
 * Checks that an identifier is made once, stored in the user defaults and then reused, with
 * temporary folders giving each test its own store.
 */
#include "Utilities/DeviceIdentifier.h"

#include "platform/UserDefaults.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

// The tests look under the same key that DeviceIdentifier writes, so changing it there has to be
// followed here.
const QString kKey = QStringLiteral("__device_identifier");

TEST(DeviceIdentifierTest, MakesOneRandomUuidAndKeepsItAcrossLaunches) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString store = folder.filePath(QStringLiteral("defaults"));

  QString first;
  {
    // The inner scope ends this store before the same file is opened again below, as a relaunch
    // would do.
    platform::UserDefaults defaults(store);
    DeviceIdentifier device(defaults);
    first = device.identifier();
    EXPECT_EQ(device.identifier(), first);
    EXPECT_EQ(defaults.stringValue(kKey), std::optional<QString>(first));
  }
  EXPECT_FALSE(QUuid::fromString(first).isNull()) << first.toStdString();
  // Never a hardware address in any spelling.
  EXPECT_FALSE(QRegularExpression(QStringLiteral("^[0-9a-fA-F]{12}$")).match(first).hasMatch());

  platform::UserDefaults relaunched(store);
  EXPECT_EQ(DeviceIdentifier(relaunched).identifier(), first);

  // A second, empty store on the same machine must give a different value, so the identifier can't
  // be derived from the hardware.
  QTemporaryDir otherFolder;
  platform::UserDefaults other(otherFolder.filePath(QStringLiteral("defaults")));
  EXPECT_NE(DeviceIdentifier(other).identifier(), first);
}

TEST(DeviceIdentifierTest, UsesAStoredIdentifierAndCachesIt) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  platform::UserDefaults defaults(folder.filePath(QStringLiteral("defaults")));
  defaults.setValue(kKey, QStringLiteral("0C1D2E3F-4A5B-4C6D-8E7F-8091A2B3C4D5"));
  DeviceIdentifier device(defaults);
  EXPECT_EQ(device.identifier(), QStringLiteral("0C1D2E3F-4A5B-4C6D-8E7F-8091A2B3C4D5"));
  // The value was read once already, so a later change to the store must not reach this instance.
  defaults.setValue(kKey, QStringLiteral("changed later"));
  EXPECT_EQ(device.identifier(), QStringLiteral("0C1D2E3F-4A5B-4C6D-8E7F-8091A2B3C4D5"));

  EXPECT_EQ(DeviceIdentifier::shared().identifier(), DeviceIdentifier::shared().identifier());
  EXPECT_EQ(platform::UserDefaults::standard().stringValue(kKey),
            std::optional<QString>(DeviceIdentifier::shared().identifier()));
}

}  // namespace
