#include "GitKit/diffview/DiffTextView.h"

#include "GitCore/git/Preferences.h"
#include "GitKit/difftext/HunkParagraphStyle.h"
#include "GitKit/difftext/IndentedParagraphStyle.h"
#include "GitKit/difftext/TextBlockDecoratable.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/text/TextAttributes.h"
#include "themes/FontManager.h"
#include "themes/ThemeManager.h"
#include "themes/TokenStyling.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace vantry {

namespace {

using platform::AttributeValue;
using platform::TextRange;

// The theme is applied this long after it changed (and after the view was
// made), so that a burst of theme changes settles first.
constexpr int kThemeDelayMs = 200;

const QString kCopy = QStringLiteral("copy");
const QString kSelectAll = QStringLiteral("selectAll");
const QString kPaste = QStringLiteral("paste");
const QString kPasteAsPlainText = QStringLiteral("pasteAsPlainText");
const QString kPasteAsRichText = QStringLiteral("pasteAsRichText");
const QString kDelete = QStringLiteral("delete");

bool isEditCommand(const QString& command) {
  return command == kPaste || command == kPasteAsPlainText || command == kPasteAsRichText ||
         command == kDelete;
}

// The same style with its indents for the current diff font, keeping its
// class, so that the lines still read as hunk lines.
AttributeValue reindented(const IndentedParagraphStyle& style) {
  const double indent = std::ceil(6.5 * FontManager::digitAdvance());
  std::shared_ptr<IndentedParagraphStyle> copy;
  if (const auto* hunk = dynamic_cast<const HunkParagraphStyle*>(&style))
    copy = std::make_shared<HunkParagraphStyle>(*hunk);
  else
    copy = std::make_shared<IndentedParagraphStyle>(style);
  copy->firstLineHeadIndent = indent;
  copy->headIndent = indent;
  return AttributeValue(std::shared_ptr<const IndentedParagraphStyle>(std::move(copy)));
}

}  // namespace

DiffTextView::DiffTextView(QWidget* parent) : TextView(parent) {
  setEditable(false);
  setLineFragmentPadding(0);
  setFont(FontManager::font());
  m_dark = platform::ui::Appearance::isDark(palette());
  // The view keeps whatever cursor the pointer has.
  viewport()->unsetCursor();
  m_fontListener = platform::NotificationCenter::defaultCenter().addObserver(
      FontManager::kDiffFontDidChange, nullptr, [self = QPointer(this)](const platform::Notification&) {
        if (self) self->updateFont();
      });
  connect(&ThemeManager::shared(), &ThemeManager::metaThemeChanged, this, [this] { applyThemeLater(); });
  applyThemeLater();
  m_wrapLinesListener =
      Preferences::wrapLinesPublisher().subscribe([self = QPointer(this)](const bool& wrap) {
        // The setting may be written on any thread; the view follows on its own.
        platform::DispatchQueue::main().async([self, wrap] {
          if (self) self->applyWrapLines(wrap);
        });
      });
  applyWrapLines(Preferences::wrapLines());
}

DiffTextView::~DiffTextView() = default;

std::optional<DiffContext> DiffTextView::diffContext() const {
  std::lock_guard lock(m_diffContextLock);
  return m_diffContext;
}

void DiffTextView::setDiffContext(std::optional<DiffContext> context) {
  std::lock_guard lock(m_diffContextLock);
  m_diffContext = context;
}

void DiffTextView::applyWrapLines(bool wrap) { setWrapsLines(wrap); }

void DiffTextView::updateOverscroll() {
  const double proportion = m_diffOverscrollProportion;
  if (proportion < 0 || proportion >= 0.75) return;
  const double height = viewport()->height();
  // Half the room above and half below the text in the original layout; the
  // text moves up by the upper half, so all of it lies below the last line.
  const double inset = std::round(height * proportion * 0.5);
  m_yOffset = inset;
  setOverscrollProportion(height > 0 ? 2 * inset / height : 0);
}

void DiffTextView::scrollToTopIfContentFits() {
  if (viewport()->height() > documentHeight()) setScrollY(0);
}

void DiffTextView::updateFont() {
  takeAppearance();
  const QFont font = FontManager::font();
  setFont(font);
  platform::ui::TextStorage& storage = *textStorage();
  const TextRange whole{0, storage.length()};
  std::vector<TextRange> fontRuns;
  storage.attributedString().enumerateAttribute(platform::ui::fontAttribute(), whole,
                                                [&](const AttributeValue& value, TextRange run, bool&) {
                                                  if (value.as<QFont>()) fontRuns.push_back(run);
                                                });
  // Styles shared by many paragraphs stay shared: each is replaced once.
  std::map<const void*, AttributeValue> replacements;
  std::vector<std::pair<TextRange, AttributeValue>> styleRuns;
  storage.attributedString().enumerateAttribute(platform::AttributeKey::paragraphStyle(), whole,
                                                [&](const AttributeValue& value, TextRange run, bool&) {
                                                  const auto style = value.as<IndentedParagraphStyle>();
                                                  if (!style) return;
                                                  auto [found, added] = replacements.try_emplace(style.get());
                                                  if (added) found->second = reindented(*style);
                                                  styleRuns.emplace_back(run, found->second);
                                                });
  storage.beginEditing();
  const AttributeValue fontValue = AttributeValue::make(font);
  for (const TextRange& run : fontRuns) storage.addAttribute(platform::ui::fontAttribute(), fontValue, run);
  storage.beginEditing();
  for (const auto& [run, style] : styleRuns)
    storage.addAttribute(platform::AttributeKey::paragraphStyle(), style, run);
  storage.endEditing();
  storage.endEditing();
  applyTheme(storage, ThemeManager::shared());
}

void DiffTextView::scrollRangeToVisible(TextRange range) {
  if (range.location < 0 || range.length < 0 || range.end() > textStorage()->length()) return;
  TextView::scrollRangeToVisible(range);
}

bool DiffTextView::handles(const QString& command) const {
  return command == kCopy || command == kSelectAll || isEditCommand(command);
}

void DiffTextView::perform(const platform::ui::Command& command) {
  if (command.name == kCopy)
    copy();
  else if (command.name == kSelectAll)
    selectAll();
}

void DiffTextView::validate(const platform::ui::Command& command, platform::ui::CommandItemState& state) {
  if (isEditCommand(command.name))
    state.enabled = false;
  else if (command.name == kCopy)
    state.enabled = !selectedRange().isEmpty();
}

void DiffTextView::prepareContent(const QRectF& rect) {
  updateDecorators();
  TextView::prepareContent(rect);
}

void DiffTextView::resizeEvent(QResizeEvent* event) {
  TextView::resizeEvent(event);
  // After the layout that the new size starts has run.
  platform::DispatchQueue::main().async([self = QPointer(this)] {
    if (self) self->updateDecorators();
  });
}

void DiffTextView::changeEvent(QEvent* event) {
  TextView::changeEvent(event);
  // Only a change between light and dark restyles: the palette also
  // changes for reasons that leave the theme as it is.
  if (event->type() == QEvent::PaletteChange && takeAppearance() && textStorage()->length() > 0)
    applyTheme(*textStorage(), ThemeManager::shared());
}

void DiffTextView::updateDecorators() {
  if (!m_decoratorManager) return;
  for (TextBlockDecoratable* decorator : m_decoratorManager->decorators()) decorator->updatePreparedRect();
}

void DiffTextView::applyThemeLater() {
  QTimer::singleShot(kThemeDelayMs, this, [this] {
    if (textStorage()->length() > 0) applyTheme(*textStorage(), ThemeManager::shared());
  });
}

bool DiffTextView::takeAppearance() {
  const bool dark = platform::ui::Appearance::isDark(palette());
  ThemeManager::shared().setIsDark(dark);
  return std::exchange(m_dark, dark) != dark;
}

}  // namespace vantry
