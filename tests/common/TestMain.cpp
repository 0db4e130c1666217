/*
 * Runs the tests in a temporary home, made before the application object because Qt reads its
 * environment then.
 */
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::unique_ptr<QTemporaryDir> home = vantry::test::makeTestHome();
  if (!home) return 2;
  QCoreApplication app(argc, argv);
  return vantry::test::runAllTests();
}
