#pragma once

#include "GitKit/difftext/DiffTextSelectionMode.h"
#include "GitKit/diffview/DiffDragSource.h"
#include "GitKit/diffview/DiffTextViewCompatibilityMarker.h"
#include "GitKit/diffview/HasDiffContext.h"
#include "platform/Subscription.h"
#include "platform/ui/commands/Responder.h"
#include "platform/ui/text/TextView.h"

#include <mutex>
#include <optional>

namespace vantry {

class TextBlockDecoratorManager;

// The read-only text view that shows the rich text of a multi-file diff in
// the repository window. It never takes typed text, pasting or deleting;
// copying is the base view's. It follows the theme, the diff font, the
// wrap-lines setting and the appearance, lets the last line scroll up into
// the view, and has its block decorators lay their overlay views out before
// new content is prepared and after its size changed. Positions are UTF-16
// offsets of its storage. Main thread only, apart from `diffContext`.
class DiffTextView : public platform::ui::TextView,
                     public HasDiffContext,
                     public DiffDragSource,
                     public DiffTextViewCompatibilityMarker,
                     public platform::ui::Responder {
  Q_OBJECT

 public:
  explicit DiffTextView(QWidget* parent = nullptr);
  ~DiffTextView() override;

  std::optional<DiffDragSourceType> diffDragSourceType() const override { return m_diffDragSourceType; }
  void setDiffDragSourceType(std::optional<DiffDragSourceType> type) { m_diffDragSourceType = type; }

  // The source of the block decorators; not owned: it must outlive the view
  // or be cleared first. None: no decorators.
  TextBlockDecoratorManager* decoratorManager() const { return m_decoratorManager; }
  void setDecoratorManager(TextBlockDecoratorManager* manager) { m_decoratorManager = manager; }

  // The kind of diff shown; read from any thread (the layout manager reads
  // it while drawing).
  std::optional<DiffContext> diffContext() const override;
  void setDiffContext(std::optional<DiffContext> context);

  void applyWrapLines(bool wrap);

  // The share of the visible height that may be scrolled past the last
  // line; applied by updateOverscroll, which refuses a share below 0 or of
  // 0.75 and more and keeps the room it gave before.
  double diffOverscrollProportion() const { return m_diffOverscrollProportion; }
  void setDiffOverscrollProportion(double proportion) { m_diffOverscrollProportion = proportion; }
  // Half that room, in pixels, as last applied.
  double yOffset() const { return m_yOffset; }
  void updateOverscroll();

  // Scrolls to the top when the whole text fits in the view.
  void scrollToTopIfContentFits();
  // Re-fonts the whole storage in the diff font, with the hanging indent of
  // diff lines measured anew, and styles it with the theme again.
  void updateFont();

  // Only a range inside the text scrolls.
  void scrollRangeToVisible(platform::TextRange range) override;

  // Commands reaching the view through the responder chain.
  bool handles(const QString& command) const override;
  void perform(const platform::ui::Command& command) override;
  void validate(const platform::ui::Command& command, platform::ui::CommandItemState& state) override;

 protected:
  void prepareContent(const QRectF& rect) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void updateDecorators();
  void applyThemeLater();
  // Tells the theme manager the view's darkness; answers whether it changed
  // since the view last looked.
  bool takeAppearance();

  std::optional<DiffDragSourceType> m_diffDragSourceType = DiffDragSourceType::commit;
  TextBlockDecoratorManager* m_decoratorManager = nullptr;
  mutable std::mutex m_diffContextLock;  // guards m_diffContext
  std::optional<DiffContext> m_diffContext;
  platform::Subscription m_wrapLinesListener;
  platform::Subscription m_fontListener;
  double m_yOffset = 0;
  double m_diffOverscrollProportion = 0.5;
  bool m_dark = false;  // the view's darkness when it last looked
};

}  // namespace vantry
