#pragma once

#include "GitKit/difftext/DecoratedTextView.h"
#include "platform/Subscription.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace vantry {

class DiffTextView;
class HeaderView;
class InsetScrollView;
class SuperDiffHeaderView;

// The header of the file at the top of the visible diff, pinned there while
// the user scrolls through that file: a child of the diff text view beside
// its viewport, so it does not move with the text. As the file's end comes
// up it slides up and fades; once the next file's header row reaches the top
// edge it shows that file. While it shows a file, the in-text header of the
// same file is hidden. It hangs from the bottom edge of the super header of
// the nearest container that shows one, and has that header keep the scroll
// view's top inset, else from the top of the text view; below the text
// view's find bar while that shows. Coordinates called
// "scroll view" below are the text view's own widget coordinates, in which
// the visible text starts at the viewport's top. Main thread.
class FloatingHeaderView : public QWidget, public FloatingHeaderHost {
  Q_OBJECT

 public:
  // Shared with the rich diff text.
  static constexpr double kFileHeaderHeight = 75;
  static constexpr double kDeltaFooterHeight = 60;
  static constexpr double kFileHeaderPadding = 12;
  // The header row with its padding and room for the header's shadow.
  static constexpr int kHeight = int(kFileHeaderHeight + kFileHeaderPadding + 20);

  static inline const QString kSuperHeaderDidChangeHeight =
      QStringLiteral("superDiffHeaderViewDidChangeHeight");

  // Installs itself over `textView`, whose widget it becomes a child of, and
  // takes `headerView` (a HeaderView or a subclass) as the header it shows.
  FloatingHeaderView(DiffTextView* textView, HeaderView* headerView);
  ~FloatingHeaderView() override;

  DecoratedTextView* decoratedTextView() const override;
  DiffTextView* textView() const { return m_textView; }
  HeaderView* headerView() const { return m_headerView; }
  // The band behind the header and the line under it.
  QWidget* effectsView() const { return m_effectsView; }
  QWidget* separator() const { return m_separator; }

  // Has the super header keep the top inset of the scroll view.
  void updateSuperHeader();
  // Re-decides visibility, the file shown, the replaced in-text header and
  // the slide. The owner calls it whenever the visible text may have
  // changed: with `force` after the text changed, so the file is searched
  // anew.
  void updateFloating(bool force);
  void updateDisplayedFile(bool force);
  void updateReplacedHeaders();

  // Drives the slide and the fade: the view slides up by its height minus
  // the offset once the offset is smaller, and its content's fade factor
  // runs from 1 (offset at the height) to -1 (offset 0). None: in place.
  std::optional<double> offset() const { return m_offset; }
  void setOffset(std::optional<double> offset);
  // How far the view is slid up from its anchor (0 or less).
  double slide() const { return m_slide; }
  // Where the view hangs from, in the text view's coordinates: below the
  // super header and the text view's find bar.
  int anchor() const;
  // How far down from the top of the visible text the view reaches while
  // it floats in place, whether it shows now or not: what a reveal of the
  // text keeps clear of.
  int coveredTextHeight() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // The window entry: finds the super header and hangs from it.
  void windowDidChange();
  void layOut();
  InsetScrollView* scrollView() const;
  // Where the visible text starts in the scroll view.
  double topInset() const;
  // From the text view's document to the scroll view.
  QRectF toScrollView(const QRectF& documentRect) const;
  bool stillShowsTheSameFile() const;

  DiffTextView* m_textView;
  QWidget* m_effectsView;
  HeaderView* m_headerView;
  QWidget* m_separator;
  QPointer<SuperDiffHeaderView> m_superHeader;
  QPointer<QWidget> m_window;
  bool m_deferringMouseEvent = false;
  std::optional<double> m_offset;
  double m_slide = 0;
  platform::Subscription m_fontObservation;
  platform::Subscription m_resizeObservation;
  platform::Subscription m_superHeaderObservation;
};

}  // namespace vantry
