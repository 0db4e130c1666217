// The widget tests need a QApplication, so this main takes the place of the
// shared one (a program's own main is linked before the support library's).
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::unique_ptr<QTemporaryDir> home = vantry::test::makeTestHome();
  if (!home) return 2;

  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  return vantry::test::runAllTests();
}
