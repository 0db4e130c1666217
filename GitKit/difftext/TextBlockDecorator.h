#pragma once

#include "GitKit/difftext/DecoratedTextView.h"
#include "GitKit/difftext/TextBlockDecoratable.h"
#include "GitKit/difftext/TextBlockDecoratorView.h"
#include "Utilities/BlockSequence.h"
#include "platform/Subscription.h"
#include "platform/TextRange.h"
#include "platform/ui/text/TextView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vantry {

// Lays one overlay view over every text block of class T that lies in (or,
// near the top of the text, before) the part of the text that the text view
// has prepared, moves the views with their blocks and takes them from blocks
// that left it, keeping at most `kPoolLimit` spare views hidden for reuse.
// So views exist only for the blocks near the prepared range plus the spare
// ones, whatever the length of the text.
//
// Each view is in one place at a time: over a block (bound to its block and
// range), in the pool (hidden, unbound, still a child of the viewport), or
// gone. Views are owned by their Qt parent, the text view's viewport; the
// text view must outlive the decorator. Main thread: a pass asked for on
// another thread does nothing and leaves the next one on the main thread the
// whole work.
template <class T>
class TextBlockDecorator : public TextBlockDecoratable {
  static_assert(std::is_base_of_v<platform::TextBlock, T>, "a decorator decorates text blocks");

 public:
  using BlockViewFactory = std::function<TextBlockDecoratorView*()>;
  using Element = typename BlockSequence<T>::Element;

  static constexpr std::size_t kPoolLimit = 50;
  // A prepared range that starts before this character is scanned from the
  // start of the text, so that the first file's header gets its view.
  static constexpr qsizetype kScanFromStartBefore = 1000;

  // `createBlockView` makes a new view, or none when it cannot.
  TextBlockDecorator(DecoratedTextView& textView, BlockViewFactory createBlockView)
      : m_textView(textView), m_createBlockView(std::move(createBlockView)) {
    m_selectionMode = m_textView.selectionModePublisher().subscribe(
        [this](const DiffTextSelectionMode& mode) { selectionModeDidChange(mode); });
  }
  TextBlockDecorator(const TextBlockDecorator&) = delete;
  TextBlockDecorator& operator=(const TextBlockDecorator&) = delete;

  void updatePreparedRect() override {
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
      return;
    const platform::TextRange visible = m_textView.preparedCharacterRange();
    if (m_previousRange && unionOf(*m_previousRange, visible) == *m_previousRange) return;
    const platform::TextRange scan =
        visible.location < kScanFromStartBefore ? platform::TextRange{0, visible.end()} : visible;
    const std::vector<Element> collected = blocks(scan);
    releaseViewsOfBlocksNotIn(collected);
    for (const Element& element : collected) decorate(element);
    m_previousRange = visible;
  }

  void invalidate() override {
    m_previousRange.reset();
    m_textView.setNeedsLayout();
  }

  // The blocks of class T in the text storage within `range`, in text
  // order, each with the range of the paragraph-style run that carries it.
  std::vector<Element> blocks(platform::TextRange range) const {
    std::vector<Element> result;
    const platform::ui::TextStorage* storage = m_textView.textView().textStorage();
    if (!storage) return result;
    const qsizetype length = storage->length();
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, length);
    const platform::TextRange within{start, std::clamp<qsizetype>(range.end(), start, length) - start};
    if (within.isEmpty()) return result;
    for (const Element& element : BlockSequence<T>(storage->attributedString(), within))
      result.push_back(element);
    return result;
  }

  // Sets the view's block frame from the text view's layout; a block
  // without bounds yet leaves the old frame.
  void place(TextBlockDecoratorView& view) const {
    const std::optional<platform::TextRange> range = view.range();
    const platform::ui::TextStorage* storage = m_textView.textView().textStorage();
    if (!range || !storage || range->location >= storage->length()) return;
    const QRectF bounds = m_textView.blockBounds(range->location);
    if (bounds.isNull()) return;
    if (bounds == view.blockFrame()) return;
    view.setBlockFrame(bounds);
    view.setNeedsPlacement();
    view.refresh();
  }

  // What the decorator holds now: the views over blocks and the spare ones.
  std::size_t blockViewCount() const { return m_blockViews.size(); }
  std::size_t poolCount() const { return m_pool.size(); }
  TextBlockDecoratorView* viewFor(const std::shared_ptr<T>& block) const {
    const auto found = m_blockViews.find(block);
    return found == m_blockViews.end() ? nullptr : found->second.data();
  }

 private:
  static platform::TextRange unionOf(platform::TextRange a, platform::TextRange b) {
    const qsizetype start = std::min(a.location, b.location);
    return platform::TextRange{start, std::max(a.end(), b.end()) - start};
  }

  static void letGo(TextBlockDecoratorView* view) {
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
  }

  void releaseViewsOfBlocksNotIn(const std::vector<Element>& collected) {
    std::unordered_map<const T*, bool> present;
    for (const Element& element : collected) present.emplace(element.block.get(), true);
    for (auto entry = m_blockViews.begin(); entry != m_blockViews.end();) {
      if (present.contains(entry->first.get())) {
        ++entry;
        continue;
      }
      QPointer<TextBlockDecoratorView> view = entry->second;
      entry = m_blockViews.erase(entry);
      if (!view) continue;
      view->setBlock(nullptr);
      view->setRange(std::nullopt);
      view->setBlockFrame(QRectF());
      view->hide();
      if (m_pool.size() >= kPoolLimit)
        letGo(view);
      else
        m_pool.push_back(view);
    }
  }

  void decorate(const Element& element) {
    if (const auto found = m_blockViews.find(element.block); found != m_blockViews.end() && found->second) {
      TextBlockDecoratorView& view = *found->second;
      view.setRange(element.range);
      place(view);
      view.prepareForReuse();
      return;
    }
    TextBlockDecoratorView* view = takeView();
    if (!view) return;
    view->setBlock(element.block);
    view->setRange(element.range);
    m_blockViews[element.block] = view;
    QWidget* parent = m_textView.textView().viewport();
    if (view->parentWidget() != parent) view->setParent(parent);
    place(*view);
    if (view->blockFrame().isNull()) {
      m_blockViews.erase(element.block);
      letGo(view);
      return;
    }
    view->prepareForReuse();
  }

  TextBlockDecoratorView* takeView() {
    while (!m_pool.empty()) {
      QPointer<TextBlockDecoratorView> view = m_pool.back();
      m_pool.pop_back();
      if (view) return view;
    }
    return m_createBlockView ? m_createBlockView() : nullptr;
  }

  void selectionModeDidChange(DiffTextSelectionMode mode) {
    for (const auto& [block, view] : m_blockViews)
      if (view) view->selectionModeDidChange(mode);
    for (const QPointer<TextBlockDecoratorView>& view : m_pool)
      if (view) view->selectionModeDidChange(mode);
  }

  DecoratedTextView& m_textView;
  BlockViewFactory m_createBlockView;
  std::unordered_map<std::shared_ptr<T>, QPointer<TextBlockDecoratorView>> m_blockViews;
  std::vector<QPointer<TextBlockDecoratorView>> m_pool;
  // The prepared range at the end of the last complete pass.
  std::optional<platform::TextRange> m_previousRange;
  platform::Subscription m_selectionMode;
};

}  // namespace vantry
