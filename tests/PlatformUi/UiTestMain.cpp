// The widget tests need a QApplication, so this main takes the place of the
// shared one (a program's own main is linked before the support library's).
#include "platform/UserDefaults.h"
#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/document/DocumentController.h"
#include "tests/common/TestSupport.h"

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

// Between two tests the keyboard and the mouse are let go, as a user's
// would be: a test that ends with a modifier or a button down (a click with
// Ctrl, a drag stopped half-way) would otherwise leave it held for the next,
// whose selections then extend and whose key presses read as shortcuts.
// What Qt takes for the held keys and buttons follows the input events it
// is handed as the window system's; these go to no widget.
class InputLetGo : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    QObject nobody;
    const auto deliver = [&](QEvent& event) {
      QSpontaneKeyEvent::setSpontaneous(&event);
      QApplication::instance()->notify(&nobody, &event);
    };
    const QPointF nowhere(-1, -1);
    Qt::MouseButtons held = QGuiApplication::mouseButtons();
    for (int bit = 0; held && bit < 32; ++bit) {
      const auto button = Qt::MouseButton(1u << bit);
      if (!held.testFlag(button)) continue;
      held &= ~button;
      QMouseEvent release(QEvent::MouseButtonRelease, nowhere, nowhere, button, held, Qt::NoModifier);
      deliver(release);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier);
    deliver(release);
  }
};

// An alert no test scripted that is modal for the whole application would
// wait for a user for ever (a late error of an earlier test's document, say):
// it is told on the test's output and answered with its last button. Sheets
// show as they would for a user.
class UnscriptedAlerts final : public platform::ui::AlertPresenter {
 public:
  void present(const platform::ui::Alert& alert, QWidget* window, Response done) override {
    if (window) {
      setCurrent(nullptr);
      current().present(alert, window, std::move(done));
      setCurrent(this);
      return;
    }
    std::fprintf(stderr, "An application-modal alert no test scripted was answered: %s: %s\n",
                 qPrintable(alert.messageText), qPrintable(alert.informativeText));
    if (done) done(std::max(0, int(alert.buttons.size()) - 1));
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::unique_ptr<QTemporaryDir> home = vantry::test::makeTestHome();
  if (!home) return 2;

  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  // The shared document controller of the tests that install none of their
  // own; it and what it holds end before the application does.
  platform::ui::DocumentController documents(platform::UserDefaults::standard());
  const platform::ui::DocumentController::Installation installed(documents);
  ::testing::UnitTest::GetInstance()->listeners().Append(new InputLetGo);
  UnscriptedAlerts unscriptedAlerts;
  platform::ui::AlertPresenter::setCurrent(&unscriptedAlerts);
  return vantry::test::runAllTests();
}
