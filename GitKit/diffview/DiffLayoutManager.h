#pragma once

#include "GitKit/diffview/DiffPaintStyle.h"
#include "GitKit/diffview/LineNumberRenderer.h"
#include "platform/TextRange.h"

#include <QObject>
#include <QRectF>

#include <memory>

class QPainter;

namespace platform::ui {
class TextView;
}

namespace vantry {

class DiffLayoutHost;

// Paints behind the glyphs of a text view that shows diff rich text: the
// bands of runs of added and removed lines with their edge lines and bars,
// the word marks, the selection, the current line, the text blocks' own
// backgrounds and the line-number gutter. It only reads the attribute runs
// of the drawn stretch, so a page costs the same in any length of text. It
// also tells the view's block decorators to start over whenever the text,
// the selection or the view's size changes. Main thread only.
class DiffLayoutManager : public QObject {
  Q_OBJECT

 public:
  using SizeClass = LineNumberRenderer::SizeClass;

  // A child of `view`; `host` must outlive it.
  DiffLayoutManager(platform::ui::TextView& view, const DiffLayoutHost& host);
  ~DiffLayoutManager() override;

  // The colours of the current appearance; the owner sets them again when
  // the appearance or the theme changes.
  const DiffPaintStyle& style() const { return m_style; }
  void setStyle(DiffPaintStyle style);

  bool isStashBuilder() const;
  // The stash builder's gutter uses the smaller gutter font.
  SizeClass sizeClass() const { return isStashBuilder() ? SizeClass::small : SizeClass::normal; }
  // Six digit cells of the current size class, rounded up, in pixels.
  double gutterWidth() const;
  // Made anew when the size class changes, its font set for the pass.
  LineNumberRenderer& lineNumberRenderer();

  void invalidateBlockDecorators();

  // The pass over `characters` (the paragraphs being drawn) that the view's
  // drawBackground calls in place of its own; the painter is in document
  // coordinates and `dirty` is the document rect being drawn.
  void drawBackground(QPainter& painter, platform::TextRange characters, const QRectF& dirty);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Pass;
  void collectSectionBands(Pass& pass) const;
  void collectFragment(Pass& pass, QRectF fragment, QRectF used, platform::TextRange characters,
                       QPainter& painter) const;
  void collectMarks(Pass& pass, QRectF fragment, platform::TextRange characters, LineOrigin origin) const;
  void drawBlockBackgrounds(QPainter& painter, const Pass& pass, QRectF fragment,
                            platform::TextRange characters) const;
  void paintShapes(QPainter& painter, const Pass& pass) const;
  void drawLineNumbers(QPainter& painter, const Pass& pass);

  platform::ui::TextView& m_view;
  const DiffLayoutHost& m_host;
  DiffPaintStyle m_style;
  std::unique_ptr<LineNumberRenderer> m_lineNumberRenderer;
};

}  // namespace vantry
