#pragma once

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "themes/FontManager.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <utility>

namespace vantry::test {

// A test that starts and ends with no diff font stored, and counts the
// "diffFontDidChange" notifications it sees.
class FontDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forgetStoredFont();
    m_subscription = platform::NotificationCenter::defaultCenter().addObserver(
        FontManager::kDiffFontDidChange, nullptr, [this](const platform::Notification&) { ++posted; });
  }

  void TearDown() override {
    m_subscription = {};
    forgetStoredFont();
  }

  static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

  // Runs one pass of the main loop, which delivers the coalesced
  // notifications; answers how many were delivered.
  int deliver() {
    QApplication::processEvents();
    return std::exchange(posted, 0);
  }

  int posted = 0;

 private:
  static void forgetStoredFont() {
    // A size write empties the font manager's caches; the next read builds
    // the font from the defaults as they are after the removals.
    FontManager::setFontSize(FontManager::fontSize() == 6 ? 7 : 6);
    defaults().remove(FontManager::kFontNameKey);
    defaults().remove(FontManager::kFontSizeKey);
    QApplication::processEvents();
  }

  platform::Subscription m_subscription;
};

}  // namespace vantry::test
