#include "platform/ui/dialogs/AlertPresenter.h"

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

using platform::ui::Alert;
using platform::ui::AlertPresenter;

// Output is shown whenever the alert carries some, even none at all; only an
// alert without output has no area for it.
TEST(AlertPresenter, ShowsAnyOutputInItsOwnFont) {
  QFont fixed(QStringLiteral("DejaVu Sans Mono"));
  fixed.setPointSizeF(13);
  struct Case {
    const char* name;
    std::optional<QString> output;
    bool hasArea;
  };
  const std::vector<Case> cases = {
      {"no output", std::nullopt, false},
      {"empty output", QString(), true},
      {"some output", QStringLiteral("fatal: denied\n"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    Alert alert;
    alert.messageText = QStringLiteral("Push");
    alert.detailedText = c.output;
    alert.detailedTextFont = fixed;
    AlertPresenter::current().present(alert, &window, {});
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    auto* area = box->findChild<QPlainTextEdit*>(QStringLiteral("AlertOutput"));
    EXPECT_EQ(area != nullptr, c.hasArea);
    if (area) {
      EXPECT_EQ(area->toPlainText(), c.output.value_or(QString()));
      EXPECT_EQ(area->font().family(), fixed.family());
      EXPECT_TRUE(area->isReadOnly());
    }
    delete box;
  }
}
