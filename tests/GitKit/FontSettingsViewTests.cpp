/*
 * Drives the font settings controls and checks traffic both ways: signals from the pickers and the
 * size box must reach the font held by FontManager, and changes made in FontManager must show in
 * the controls. A test builds a FontController, puts a FontSettingsView on it, acts, and lets
 * pending events run before it reads the far side. FontManager and the user defaults are shared by
 * the whole process, so the fixture resets them before and after each test.
 */
#include "GitKit/diffview/FontController.h"
#include "GitKit/diffview/FontFamilyPicker.h"
#include "GitKit/diffview/FontPicker.h"
#include "GitKit/diffview/FontSettingsView.h"
#include "GitKit/diffview/FontSizeComboBox.h"
#include "platform/UserDefaults.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "themes/FontManager.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using vantry::FontController;
using vantry::FontManager;
using vantry::FontSettingsView;

const QString kMono = QStringLiteral("DejaVu Sans Mono");

class FontSettingsViewTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  // The size set first differs from the current one whatever that is (6 becomes 7, anything else
  // becomes 6), so the call is a real change. Removing both keys afterwards takes the stored
  // choice away again, and the event loop runs so that pending work does not leak into the next
  // test.
  static void reset() {
    FontManager::setFontSize(FontManager::fontSize() == 6 ? 7 : 6);
    platform::UserDefaults::standard().remove(FontManager::kFontNameKey);
    platform::UserDefaults::standard().remove(FontManager::kFontSizeKey);
    QApplication::processEvents();
  }

  // QComboBox marks a separator through its accessible description, not its text, so such rows are
  // turned into "---" to make them visible in a comparison.
  static QStringList rows(const QComboBox& box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
      texts.append(box.itemData(i, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator")
                       ? QStringLiteral("---")
                       : box.itemText(i));
    return texts;
  }

  vantry::test::ScriptedFontPanel panel;
};

TEST_F(FontSettingsViewTest, TheBoxHoldsFamilyFaceAndSizeOfTheDiffFont) {
  FontController controller;
  FontSettingsView view(controller);
  EXPECT_EQ(view.title(), QStringLiteral("Font"));
  ASSERT_NE(view.findChild<QLabel*>(QStringLiteral("symbol")), nullptr);
  EXPECT_FALSE(view.findChild<QLabel*>(QStringLiteral("symbol"))->pixmap().isNull());
  EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("title"))->font().bold());

  // Expected order: the current family, a separator, the recent families as the controller gives
  // them, a separator, and the entry that opens the panel.
  QStringList families{kMono, QStringLiteral("---")};
  for (const QString& other : controller.recentDiffFontFamilyNames()) families.append(other);
  families << QStringLiteral("---") << QStringLiteral("Other…");
  EXPECT_EQ(rows(*view.familyPicker()), families);
  EXPECT_EQ(view.familyPicker()->currentText(), kMono);

  EXPECT_EQ(rows(*view.facePicker()), QFontDatabase::styles(kMono));
  EXPECT_EQ(view.facePicker()->currentData().toString(), kMono);

  EXPECT_EQ(view.sizeBox()->width(), 60);
  EXPECT_EQ(view.sizeBox()->count(), 12);
  EXPECT_EQ(view.sizeBox()->lineEdit()->text(), QStringLiteral("11.5"));
}

TEST_F(FontSettingsViewTest, OtherOpensTheFontPanelAndKeepsTheFamilyShown) {
  // A bold oblique face is set so that a fallback to the family's plain face would show in the
  // comparisons at the end.
  FontManager::setFontName(QStringLiteral("DejaVu Sans Mono-BoldOblique"));
  QApplication::processEvents();
  const QFont before = FontManager::font();
  FontController controller;
  FontSettingsView view(controller);
  vantry::FontFamilyPicker& picker = *view.familyPicker();
  // The last row is "Other…". Emitting the signal by hand stands for the user's choice without
  // moving the current index.
  Q_EMIT picker.activated(picker.count() - 1);
  EXPECT_EQ(panel.orderedFront, 1);
  EXPECT_EQ(controller.diffFontFamilyName(), kMono);
  EXPECT_EQ(picker.currentText(), kMono);
  // A font change still waiting in the event loop would land here, before the font is compared.
  QApplication::processEvents();
  EXPECT_EQ(FontManager::font(), before);
  EXPECT_EQ(FontManager::fontName(), QStringLiteral("DejaVu Sans Mono-BoldOblique"));
}

TEST_F(FontSettingsViewTest, PickingAFaceAndASizeChangesTheDiffFont) {
  FontController controller;
  FontSettingsView view(controller);
  vantry::FontPicker& faces = *view.facePicker();
  const int bold = faces.findText(QStringLiteral("Bold"));
  ASSERT_GE(bold, 0);
  // Only the signal is sent, so the index checked below has to be moved by the view itself.
  Q_EMIT faces.activated(bold);
  QApplication::processEvents();
  EXPECT_TRUE(QFontInfo(FontManager::font()).bold());
  EXPECT_EQ(faces.currentIndex(), bold);

  vantry::FontSizeComboBox& size = *view.sizeBox();
  size.setCurrentIndex(size.findText(QStringLiteral("72.0")));  // chosen from the list
  EXPECT_EQ(controller.diffFontPointSize(), 72);
  QApplication::processEvents();
  EXPECT_EQ(FontManager::fontSize(), 72);
  EXPECT_TRUE(QFontInfo(FontManager::font()).bold());

  // Typing moves only the edited size; leaving the field commits it.
  size.lineEdit()->setText(QStringLiteral("13"));
  // QLineEdit::setText() does not emit textEdited, which is reserved for the user's typing, so the
  // signal is sent by hand.
  Q_EMIT size.lineEdit()->textEdited(QStringLiteral("13"));
  EXPECT_EQ(controller.editedDiffFontPointSize(), 13);
  EXPECT_EQ(controller.diffFontPointSize(), 72);
  Q_EMIT size.lineEdit()->editingFinished();
  EXPECT_EQ(controller.diffFontPointSize(), 13);
  QApplication::processEvents();
  EXPECT_EQ(FontManager::fontSize(), 13);
}

TEST_F(FontSettingsViewTest, AChangeFromElsewhereShowsInTheControls) {
  FontController controller;
  FontSettingsView view(controller);
  // One step up without a modifier takes the default 11.5 to the 12.5 expected below. The family
  // changes before events run, so both changes have to arrive together.
  FontManager::increaseFontSize(Qt::NoModifier);
  FontManager::setFontName(QStringLiteral("DejaVu Serif"));
  QApplication::processEvents();
  EXPECT_EQ(view.familyPicker()->currentText(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(rows(*view.facePicker()), QFontDatabase::styles(QStringLiteral("DejaVu Serif")));
  EXPECT_EQ(view.sizeBox()->lineEdit()->text(), QStringLiteral("12.5"));
}

}  // namespace
