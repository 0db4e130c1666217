/*
 * Checks how the paragraph indent follows the diff font and how applyDiffFont carries a new font
 * into existing text. Indented styles take their width from FontManager when they are created, so
 * the tests set the size there first and build styles afterwards. applyDiffFont receives the font
 * as an argument but takes the indent from the current diff font, so both have to be changed
 * together. Style objects may be shared between texts, and the tests therefore compare object
 * identity as well as values.
 */
#include "GitKit/difftext/HunkParagraphStyle.h"
#include "GitKit/difftext/IndentedParagraphStyle.h"
#include "GitKit/diffview/TextStorageFont.h"
#include "platform/ui/text/TextAttributes.h"
#include "platform/ui/text/TextStorage.h"
#include "tests/common/TestSupport.h"
#include "themes/FontManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace vantry;
using namespace vantry::test;
using platform::AttributedString;
using platform::AttributeKey;
using platform::AttributeValue;
using platform::TextRange;

namespace {

// Puts the diff font at `size` points for the test's lifetime.
class DiffFontSize {
 public:
  // The old size is read in the initializer list, before the body overwrites it. The size is
  // global state, so without restoring it later tests would measure other indents.
  explicit DiffFontSize(double size) : m_previous(FontManager::fontSize()) { FontManager::setFontSize(size); }
  ~DiffFontSize() { FontManager::setFontSize(m_previous); }

 private:
  double m_previous;
};

// Returns the stored value itself, so callers can ask whether two positions hold the same style
// object.
AttributeValue styleAt(const platform::ui::TextStorage& storage, qsizetype index) {
  return storage.attributedString().attribute(AttributeKey::paragraphStyle(), index);
}

}  // namespace

// Six and a half widest digits of the diff font at the moment of creation,
// rounded up to a whole point, for the first and the following lines.
TEST(IndentedParagraphStyleTest, IndentsBySixAndAHalfDigitsOfTheDiffFont) {
  for (const double size : {FontManager::kDefaultSize, 20.0, 7.0}) {
    SCOPED_TRACE(size);
    // Must come before the two styles: their indent is fixed at construction and would otherwise
    // belong to the previous size.
    const DiffFontSize font(size);
    // As an example, a digit advance of 8 gives 52 exactly, and 8.2 gives 53.3, which is rounded
    // up to 54.
    const double exact = 6.5 * FontManager::digitAdvance();
    const IndentedParagraphStyle plain;
    const HunkParagraphStyle hunk;
    // The casts give both entries the base type that the list needs, so plain and hunk styles go
    // through the same checks.
    for (const platform::ParagraphStyle* style : {static_cast<const platform::ParagraphStyle*>(&plain),
                                                  static_cast<const platform::ParagraphStyle*>(&hunk)}) {
      EXPECT_EQ(style->firstLineHeadIndent, std::ceil(exact));
      EXPECT_EQ(style->headIndent, std::ceil(exact));
      EXPECT_EQ(style->headIndent, std::floor(style->headIndent)) << "a whole point";
    }
    EXPECT_EQ(hunk.lineSpacing, 2);
  }
}

// Fonts are replaced where there were fonts, indented styles take the
// current diff font's indent keeping their class and their sharing, and
// anything else stays as it was, all in one edit.
TEST(ApplyDiffFontTest, SwitchesFontsAndIndentsInOneEdit) {
  const DiffFontSize before(FontManager::kDefaultSize);
  const AttributeValue oldFont = AttributeValue::make(QFont(S("DejaVu Sans Mono"), 11));
  // Kept by the test through the edit, so it can be checked later that the old object was replaced
  // and not modified.
  const auto shared = std::make_shared<const IndentedParagraphStyle>();
  const double oldIndent = shared->headIndent;
  // A plain paragraph style with its own indent of 3, which must come through as the same object.
  auto plain = std::make_shared<platform::ParagraphStyle>();
  plain->headIndent = plain->firstLineHeadIndent = 3;
  const AttributeValue plainStyle{std::shared_ptr<const platform::ParagraphStyle>(plain)};
  const AttributeValue hunkStyle(std::make_shared<const HunkParagraphStyle>());
  platform::Attributes withFont;
  withFont.set(platform::ui::fontAttribute(), oldFont);
  withFont.set(AttributeKey::paragraphStyle(), AttributeValue(shared));
  platform::Attributes plainWithoutFont;
  plainWithoutFont.set(AttributeKey::paragraphStyle(), plainStyle);
  platform::Attributes hunkWithoutFont;
  hunkWithoutFont.set(AttributeKey::paragraphStyle(), hunkStyle);
  // a and c share one style object; b and d have no font.
  platform::ui::TextStorage storage;
  // Each line is two characters long, so the runs start at 0, 2, 4 and 6, and each reaches to the
  // next start.
  storage.setAttributedString(AttributedString(
      S("a\nb\nc\nd\n"), {{0, withFont}, {2, plainWithoutFont}, {4, withFont}, {6, hunkWithoutFont}}));
  int edits = 0;
  // Connected after the text is set, so filling the storage is not counted.
  QObject::connect(&storage, &platform::ui::TextStorage::edited, [&] { ++edits; });

  // Moves the diff font to 20 while the stored styles keep the old indent. The two guards end in
  // reverse order, this one returning to the default size and the first to the size found at the
  // start.
  const DiffFontSize after(20);
  const QFont newFont(S("DejaVu Sans Mono"), 20);
  applyDiffFont(storage, newFont);
  EXPECT_EQ(edits, 1);

  const double indent = IndentedParagraphStyle::indentWidth();
  ASSERT_NE(indent, shared->headIndent) << "the indent must change for the test to show anything";
  const auto fontAt = [&](qsizetype index) {
    return storage.attributedString().attribute(platform::ui::fontAttribute(), index).as<QFont>();
  };
  struct Case {
    const char* name;
    qsizetype index;
    bool hasFont;
  };
  // Lines b and d check that a font is replaced where one was set and not added elsewhere.
  for (const Case& c : std::vector<Case>{{"a", 0, true}, {"b", 2, false}, {"c", 4, true}, {"d", 6, false}}) {
    SCOPED_TRACE(c.name);
    const auto font = fontAt(c.index);
    EXPECT_EQ(bool(font), c.hasFont);
    if (font) {
      EXPECT_EQ(*font, newFont);
    }
  }

  const AttributeValue a = styleAt(storage, 0);
  // Lines a and c shared one style before the edit. A separate copy for each would have equal
  // values but fail here.
  EXPECT_TRUE(a.isSameObject(styleAt(storage, 4))) << "still one object for both";
  EXPECT_FALSE(a.isSameObject(AttributeValue(shared)));
  EXPECT_EQ(a.as<IndentedParagraphStyle>()->headIndent, indent);
  EXPECT_EQ(a.as<IndentedParagraphStyle>()->firstLineHeadIndent, indent);
  EXPECT_EQ(shared->headIndent, oldIndent) << "the old object, which other texts may hold, is unchanged";

  EXPECT_TRUE(styleAt(storage, 2).isSameObject(plainStyle));
  EXPECT_EQ(plain->headIndent, 3);

  // The cast yields null for any other class, so a hunk style rebuilt as a plain indented one
  // would be caught.
  const auto hunk = styleAt(storage, 6).as<HunkParagraphStyle>();
  ASSERT_NE(hunk, nullptr) << "a hunk line stays a hunk line";
  EXPECT_EQ(hunk->headIndent, indent);
  EXPECT_EQ(hunk->paragraphSpacing, 2);
}

// The font size does not change here, yet text with an indented style still reports one edit,
// while text with nothing to replace reports none.
TEST(ApplyDiffFontTest, TextsWithoutFontsOrStyles) {
  struct Case {
    const char* name;
    AttributedString text;
    int edits;
  };
  platform::Attributes styled;
  styled.set(AttributeKey::paragraphStyle(),
             AttributeValue(std::make_shared<const IndentedParagraphStyle>()));
  const std::vector<Case> cases = {
      {"empty", AttributedString(), 0},
      {"no attributes", AttributedString(S("plain\n")), 0},
      {"a style but no font", AttributedString(S("line\n"), styled), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ui::TextStorage storage;
    storage.setAttributedString(c.text);
    int edits = 0;
    QObject::connect(&storage, &platform::ui::TextStorage::edited, [&] { ++edits; });
    applyDiffFont(storage, QFont(S("DejaVu Sans Mono"), 14));
    EXPECT_EQ(edits, c.edits);
    EXPECT_EQ(storage.attributedString().string(), c.text.string());
    // Index 0 exists only in a text that is not empty.
    if (storage.length() > 0) {
      EXPECT_FALSE(storage.attributedString().attribute(platform::ui::fontAttribute(), 0))
          << "no font where there was none";
    }
  }
}
