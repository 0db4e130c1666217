#pragma once

#include <QList>
#include <QRect>
#include <QSplitter>
#include <QString>

#include <optional>

namespace vantry {

class CommitInspectorViewController;

// The content of a repository window: the sidebar with the history, the
// main tabs and, always the last item, the info tabs, which collapse and
// keep between 200 and 500 px. The sidebar and the info tabs keep the widths
// the user dragged them to, in this window and in the next window of this
// kind (kept in the user defaults); the main tabs take the rest. Main thread
// only.
class MainSplitViewController : public QSplitter {
  Q_OBJECT

 public:
  static inline const QString kAutosaveName = QStringLiteral("main-split-view-autosave");
  static constexpr int kMinimumHeight = 400;     // px
  static constexpr int kInfoMinimumWidth = 200;  // px
  static constexpr int kInfoMaximumWidth = 500;  // px
  // Until the user drags a divider: a history wide enough to read a
  // commit's message beside its lanes, and an info pane that shows the
  // commit card's dates and addresses whole.
  static constexpr int kSidebarFirstWidth = 420;  // px
  static constexpr int kInfoFirstWidth = 340;     // px

  // What the sidebar or the info tabs ask of the room.
  struct ItemWidth {
    bool shown = true;
    int wanted = 0;
    int minimum = 0;
    int maximum = QWIDGETSIZE_MAX;
  };
  // The widths of the sidebar, the items between and the info tabs in
  // `room` px (handles not counted). The two ends keep to what they want
  // while the items between keep `middleMinimum`; short of room the info
  // tabs give way first, down to their minimum, then the sidebar.
  static QList<int> fit(int room, const ItemWidth& sidebar, int middleMinimum, const ItemWidth& info);
  // How many px a window of `frame` grows by so that its split of
  // `splitWidth` px becomes `neededWidth` px, staying inside `area`.
  static int growth(int splitWidth, int neededWidth, const QRect& frame, const QRect& area);

  explicit MainSplitViewController(QWidget* parent = nullptr);

  // Adds the items in order; the last one added is the info tabs.
  void addItem(QWidget* item);
  // Configures the items added so far and reads the kept widths; a split
  // without items is left as it is.
  void viewDidLoad();

  // The view controller of the first item of class T.
  template <typename T>
  T* item() const {
    for (int i = 0; i < count(); ++i)
      if (auto* found = qobject_cast<T*>(widget(i))) return found;
    return nullptr;
  }

  // The commit inspector of the info tabs; null when the last item is
  // not the info tabs.
  CommitInspectorViewController* commitInspectorViewController() const;

  // A collapsed item takes no room; expanding gives it back the width it
  // keeps to. Expanding the info tabs widens the window, as far as its
  // screen allows, when the items beside them cannot make room.
  bool isItemCollapsed(int index) const;
  void setItemCollapsed(int index, bool collapsed);

  // The widths kept for the sidebar and the info tabs.
  int sidebarWidth() const { return m_sidebarWidth; }
  int infoWidth() const { return m_infoWidth; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool isCollapsedByDrag(int index) const;
  ItemWidth itemWidth(int index, int wanted) const;
  int middleMinimum() const;
  int handlesWidth() const;
  // Sets the items' sizes from the kept widths and the room there is.
  void applyWidths();
  void growWindowForInfo();
  // After the user dragged the divider before item `divider`.
  void dividerMoved(int divider);
  void restoreWidths();
  void saveWidths() const;

  int m_sidebarWidth = kSidebarFirstWidth;
  int m_infoWidth = kInfoFirstWidth;
  // Items the user dragged to nothing: they stay collapsed until expanded.
  QList<bool> m_collapsedByDrag;
};

}  // namespace vantry
