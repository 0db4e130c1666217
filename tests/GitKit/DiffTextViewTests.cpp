/*
 * Tests the diff text view without its view controller: refused edits, focus, commands, scrolling,
 * block decorators, painting, selection modes and the settings it follows. Each test starts with
 * the fixture's active window over two built files, and the scrolling tests replace that text with
 * plain lines whose height they can control. What the view does in a later turn of the event loop
 * is awaited with the QTRY macros; the rest is checked at once. Font size and line wrapping are
 * settings of the whole process, so the tests that change them put the old values back for those
 * that follow.
 */
#include "GitCore/git/Preferences.h"
#include "GitKit/difftext/HunkParagraphStyle.h"
#include "GitKit/difftext/TextBlockDecoratable.h"
#include "GitKit/diffview/DiffLayoutManager.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/text/TextAttributes.h"
#include "tests/GitKit/DiffTextViewFixture.h"
#include "themes/FontManager.h"
#include "themes/ThemeManager.h"
#include "themes/TokenStyling.h"

#include <QClipboard>
#include <QScrollBar>

#include <cmath>

using platform::TextRange;
using vantry::test::S;

namespace vantry {
namespace {

using DiffTextViewTest = test::DiffTextViewTest;

TEST_F(DiffTextViewTest, NeverEditsItsText) {
  const QString before = text();
  QGuiApplication::clipboard()->setText(S("pasted"));
  // With a character selected, any key that got through would replace or remove it, and the
  // clipboard holds text so that a paste would show too.
  view->setSelectedRange(TextRange{indexOf("A\n"), 1});
  QTest::keyClicks(view, S("typed"));
  QTest::keyClick(view, Qt::Key_Backspace);
  QTest::keyClick(view, Qt::Key_Delete);
  QTest::keyClick(view, Qt::Key_Return);
  QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
  view->paste();
  EXPECT_EQ(text(), before);

  // Copying still has to work, and the "A" it yields shows that the selection outlasted all the
  // keys above.
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), S("A"));
}

TEST_F(DiffTextViewTest, TabMovesTheFocusInsteadOfTyping) {
  const QString before = text();
  QTest::keyClick(view, Qt::Key_Tab);
  EXPECT_TRUE(field->hasFocus());
  // Sent to the line edit, which has the focus now; going backwards must lead into the view again.
  QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(view->hasFocus());
  EXPECT_EQ(text(), before);
}

TEST_F(DiffTextViewTest, EditingCommandsAreDisabled) {
  struct Case {
    const char* command;
    bool withSelection;
    bool enabled;
  };
  // The editing commands are tried with a selection, so the lack of one cannot be why they are
  // disabled. Copy appears twice because its answer depends on the selection.
  const std::vector<Case> cases{
      {"paste", true, false},           {"pasteAsPlainText", true, false},
      {"pasteAsRichText", true, false}, {"delete", true, false},
      {"copy", false, false},           {"copy", true, true},
      {"selectAll", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    view->setSelectedRange(TextRange{0, c.withSelection ? 3 : 0});
    const platform::ui::Command command{S(c.command), {}, {}};
    EXPECT_EQ(platform::ui::CommandRouter::shared().validate(command, view).enabled, c.enabled);
  }
  view->setSelectedRange(TextRange{0, 0});
  ASSERT_TRUE(platform::ui::CommandRouter::shared().send({S("selectAll"), {}, {}}, view));
  EXPECT_EQ(view->selectedRange(), (TextRange{0, view->textStorage()->length()}));
}

// The room below the last line: what the scroll bar reaches past the text.
double roomBelow(const DiffTextView& view) {
  // The maximum plus the viewport height is the whole height that can be scrolled over. For a text
  // 4000 high in a viewport 600 high, a maximum of 3700 gives 3700 + 600 - 4000 = 300 below the
  // text.
  return view.verticalScrollBar()->maximum() + view.viewport()->height() - view.documentHeight();
}

TEST_F(DiffTextViewTest, OverscrollGivesAShareOfTheHeightBelowTheLastLine) {
  QString lines;
  for (int i = 0; i < 200; ++i) lines += S("line\n");
  setText(platform::AttributedString(lines));
  // The frame takes its width at the top and the bottom, so adding it twice leaves a viewport of
  // exactly 600.
  view->setFixedHeight(600 + 2 * view->frameWidth());
  QApplication::processEvents();
  ASSERT_EQ(view->viewport()->height(), 600);
  struct Case {
    const char* name;
    double proportion;
    double yOffset;  // the room below is twice as much
  };
  // The room is the share times 600, and the offset is half of it: 0.5 gives 300 and 150, 0.7
  // gives 420 and 210. The refused shares follow 0.5, so the offset has to stay at 150.
  const std::vector<Case> cases{
      {"the default", 0.5, 150},
      {"0.75 is refused", 0.75, 150},
      {"a negative share is refused", -0.1, 150},
      {"none", 0, 0},
      {"just below the limit", 0.7, 210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->setDiffOverscrollProportion(c.proportion);
    view->updateOverscroll();
    EXPECT_EQ(view->yOffset(), c.yOffset);
    // The scroll bar counts in whole numbers while the document height may have a fraction, hence
    // the tolerance of 1.
    EXPECT_NEAR(roomBelow(*view), 2 * c.yOffset, 1);
  }
}

TEST_F(DiffTextViewTest, ScrollsOnlyToRangesInsideTheText) {
  QString lines;
  for (int i = 0; i < 400; ++i) lines += S("line %1\n").arg(i);
  setText(platform::AttributedString(lines));
  const qsizetype length = view->textStorage()->length();
  // Simply where the view stands after the text is set; a refused range must leave it there.
  const double middle = view->scrollY();
  struct Case {
    const char* name;
    TextRange range;
  };
  // The first range ends at length + 1, one past the text. The last would end at length - 3,
  // inside the text, so its negative length alone has to rule it out.
  const std::vector<Case> cases{
      {"past the end", {length - 2, 3}},
      {"a negative location", {-1, 1}},
      {"a negative length", {length - 1, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->scrollRangeToVisible(c.range);
    EXPECT_EQ(view->scrollY(), middle);
  }
  // An empty range at the very end is still inside the text, so this one scrolls.
  view->scrollRangeToVisible(TextRange{length, 0});
  EXPECT_GT(view->scrollY(), middle);
}

TEST_F(DiffTextViewTest, ScrollsToTheTopOnlyWhenTheTextFits) {
  // Nearly a view's height of text, which the room below lets scroll.
  QString lines = S("line\n");
  setText(platform::AttributedString(lines));
  const double lineHeight = view->documentHeight();
  while (view->documentHeight() + 2 * lineHeight < view->viewport()->height()) {
    lines += S("line\n");
    setText(platform::AttributedString(lines));
  }
  // Works out the room below for the new text. Without that room a text that fits could not be
  // scrolled to 40.
  view->updateOverscroll();
  view->setScrollY(40);
  ASSERT_EQ(view->scrollY(), 40);
  view->scrollToTopIfContentFits();
  EXPECT_EQ(view->scrollY(), 0);

  for (int i = 0; i < 400; ++i) lines += S("line\n");
  setText(platform::AttributedString(lines));
  // The text is now far taller than the view, so the same call must leave the position alone.
  view->setScrollY(400);
  view->scrollToTopIfContentFits();
  EXPECT_EQ(view->scrollY(), 400);
}

// Records the passes of each decorator in one list.
class RecordingDecorator : public TextBlockDecoratable {
 public:
  // The log is kept by reference, so several decorators write to one list and their order shows.
  // It must outlive them.
  RecordingDecorator(std::vector<QString>& log, QString name) : m_log(log), m_name(std::move(name)) {}
  void updatePreparedRect() override { m_log.push_back(m_name); }
  void invalidate() override {}

 private:
  std::vector<QString>& m_log;
  QString m_name;
};

// Holds plain pointers and owns nothing; the decorators live on the stack of the test that lists
// them.
class Decorators : public TextBlockDecoratorManager {
 public:
  std::vector<TextBlockDecoratable*> decorators() const override { return list; }
  std::vector<TextBlockDecoratable*> list;
};

TEST_F(DiffTextViewTest, DecoratorsFollowPaintingAndResizing) {
  std::vector<QString> log;
  RecordingDecorator files(log, S("files")), hunks(log, S("hunks"));
  Decorators manager;
  manager.list = {&files, &hunks};
  view->setDecoratorManager(&manager);

  // repaint() paints before it returns, so the log can be checked at once: one pass for each
  // decorator, in the order of the list.
  view->viewport()->repaint();
  EXPECT_EQ(log, (std::vector<QString>{S("files"), S("hunks")}));

  // A resize updates them once more after its layout, from the main queue.
  log.clear();
  view->setFixedWidth(300);
  QTRY_VERIFY(!log.empty());
  EXPECT_EQ(log.front(), S("files"));

  // Once detached, a repaint must not reach the decorators any more.
  view->setDecoratorManager(nullptr);
  log.clear();
  view->viewport()->repaint();
  EXPECT_TRUE(log.empty());
}

TEST_F(DiffTextViewTest, PaintsBehindTheGlyphsThroughItsLayoutManager) {
  const DiffPaintStyle style = diffPaintStyle(false, nullptr);
  // At the right edge of the added line, past its glyphs.
  const auto bandShown = [&] {
    const QImage image = view->viewport()->grab().toImage();
    const QRectF added = view->boundingRect(TextRange{indexOf("A\n"), 2});
    const QPointF at(view->viewport()->width() - 4, added.center().y());
    return image.pixelColor((at - view->contentOffset()).toPoint()).rgb() == style.added.faintFill.rgb();
  };
  // No band before the layout manager is set, which shows that the band seen afterwards is its
  // work.
  EXPECT_FALSE(bandShown());
  auto* manager = new DiffLayoutManager(*view, *view);
  manager->setStyle(style);
  view->setLayoutManager(manager);
  EXPECT_TRUE(bandShown());
  EXPECT_TRUE(view->isFocusedForDrawing());
  field->setFocus();
  EXPECT_FALSE(view->isFocusedForDrawing());
}

TEST_F(DiffTextViewTest, AnswersItsBlockDecorators) {
  EXPECT_EQ(decoratedTextViewOf(view->viewport()), static_cast<DecoratedTextView*>(view));
  const qsizetype length = view->textStorage()->length();
  const TextRange top = view->preparedCharacterRange();
  // At the top the prepared range starts with the text but stops short of its end; after scrolling
  // down it reaches the end.
  EXPECT_EQ(top.location, 0);
  EXPECT_TRUE(top.length > 0 && top.end() < length);
  view->scrollRangeToVisible(TextRange{length, 0});
  EXPECT_EQ(view->preparedCharacterRange().end(), length);
  view->setScrollY(0);
  const QRectF header = view->blockBounds(0);
  EXPECT_EQ(header.top(), 0);
  EXPECT_EQ(header.height(), view->heights().height(0));

  std::vector<DiffTextSelectionMode> modes;
  const platform::Subscription subscription = view->selectionModePublisher().subscribe(
      [&](const DiffTextSelectionMode& mode) { modes.push_back(mode); });
  view->setSelectedRange(TextRange{indexOf("A\n"), 2});
  QTest::keyPress(view, Qt::Key_Alt, Qt::AltModifier);
  QTest::keyRelease(view, Qt::Key_Alt, Qt::AltModifier);
  // The mode is none before anything is selected. The selected line gives line, holding Alt widens
  // it to file, and letting go returns to line.
  EXPECT_EQ(modes,
            (std::vector<DiffTextSelectionMode>{DiffTextSelectionMode::none, DiffTextSelectionMode::line,
                                                DiffTextSelectionMode::file, DiffTextSelectionMode::line}));

  std::vector<QString> log;
  RecordingDecorator files(log, S("files"));
  Decorators manager;
  manager.list = {&files};
  view->setDecoratorManager(&manager);
  view->setNeedsLayout();
  QTRY_VERIFY(!log.empty());
  // The view belongs to the fixture and outlives this function's manager and decorator, so it has
  // to let go of them here.
  view->setDecoratorManager(nullptr);
}

TEST_F(DiffTextViewTest, FollowsTheDiffFont) {
  const double size = FontManager::fontSize();
  FontManager::setFontSize(size + 3);
  const QFont font = FontManager::font();
  QTRY_COMPARE(view->font(), font);

  const platform::AttributedString& string = view->textStorage()->attributedString();
  // The fonts stored in the text's attributes must change as well, not just the widget's own font.
  string.enumerateAttribute(platform::ui::fontAttribute(), TextRange{0, string.length()},
                            [&](const platform::AttributeValue& value, TextRange run, bool&) {
                              if (const auto runFont = value.as<QFont>()) {
                                EXPECT_EQ(runFont->pointSizeF(), font.pointSizeF()) << run.location;
                              }
                            });
  // Six and a half digits wide, rounded up: a digit advance of 9 gives 58.5 and so an indent of
  // 59.
  const double indent = std::ceil(6.5 * FontManager::digitAdvance());
  const auto style = string.attribute(platform::AttributeKey::paragraphStyle(), indexOf("A\n"))
                         .as<platform::ParagraphStyle>();
  ASSERT_TRUE(style);
  // After the font change the paragraph must still carry the hunk's own kind of style, not a plain
  // one with the same indents.
  EXPECT_TRUE(dynamic_cast<const HunkParagraphStyle*>(style.get()));
  EXPECT_EQ(style->headIndent, indent);
  EXPECT_EQ(style->firstLineHeadIndent, indent);
  FontManager::setFontSize(size);
  QTRY_COMPARE(view->font(), FontManager::font());
  ThemeManager::shared().setIsDark(std::nullopt);
}

TEST_F(DiffTextViewTest, FollowsTheWrapLinesSetting) {
  const bool wrap = Preferences::wrapLines();
  // Set to the opposite of the current value, so that it is a change whatever the setting was
  // before.
  Preferences::setWrapLines(!wrap);
  QTRY_COMPARE(view->wrapsLines(), !wrap);
  Preferences::setWrapLines(wrap);
  QTRY_COMPARE(view->wrapsLines(), wrap);
}

TEST_F(DiffTextViewTest, RestylesTheTextForADarkAppearance) {
  const qsizetype at = indexOf("A\n");
  const auto colourAt = [&] {
    return *view->textStorage()
                ->attributedString()
                .attribute(platform::ui::foregroundColorAttribute(), at)
                .as<QColor>();
  };
  // The expected colour comes from a separate storage holding the same text, so the view's own
  // text stays as it was.
  platform::ui::TextStorage expected;
  expected.setAttributedString(view->textStorage()->attributedString());
  applyTheme(expected, ThemeManager::shared(), true);
  const QColor dark =
      *expected.attributedString().attribute(platform::ui::foregroundColorAttribute(), at).as<QColor>();
  // The light text the view was made with, once its theme was applied.
  QTRY_VERIFY(
      view->textStorage()->attributedString().attribute(platform::ui::foregroundColorAttribute(), at));
  // colourAt() reads through the attribute without checking it, so it may be called only after the
  // wait above has found one.
  ASSERT_NE(colourAt(), dark);

  // The new palette restyles the text within the call, so the colour is compared without waiting.
  view->setPalette(platform::ui::Appearance::palette(true));
  EXPECT_EQ(colourAt(), dark);
  view->setPalette(platform::ui::Appearance::palette(false));
  EXPECT_NE(colourAt(), dark);
  ThemeManager::shared().setIsDark(std::nullopt);
}

}  // namespace
}  // namespace vantry
