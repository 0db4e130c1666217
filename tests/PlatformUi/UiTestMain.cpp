// The widget tests need a QApplication, so this main takes the place of the
// shared one (a program's own main is linked before the support library's).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vantry::test {
void setTestHome(const QString& home);
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vantry-test-XXXXXX"));
  if (!home.isValid()) return 2;
  const QByteArray root = QFile::encodeName(home.path());
  for (const char* sub : {"config", "cache", "data", "runtime"}) {
    QDir(home.path()).mkpath(QString::fromLatin1(sub));
  }
  QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setenv("HOME", root.constData(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/runtime").constData(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("LANG", "C.UTF-8", 1);
  vantry::test::setTestHome(home.path());

  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  return RUN_ALL_TESTS();
}
