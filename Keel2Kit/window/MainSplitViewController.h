#pragma once

#include <QSplitter>
#include <QString>

namespace vantry {

class CommitInspectorViewController;

// The content of a repository window: the sidebar with the history, the
// main tabs and, always the last item, the info tabs, which collapse and
// keep between 200 and 500 px. The divider positions are kept in the user
// defaults. Main thread only.
class MainSplitViewController : public QSplitter {
  Q_OBJECT

 public:
  static inline const QString kAutosaveName = QStringLiteral("main-split-view-autosave");
  static constexpr int kMinimumHeight = 400;     // px
  static constexpr int kInfoMinimumWidth = 200;  // px
  static constexpr int kInfoMaximumWidth = 500;  // px

  explicit MainSplitViewController(QWidget* parent = nullptr);

  // Adds the items in order; the last one added is the info tabs.
  void addItem(QWidget* item);
  // Configures the items added so far and restores the saved dividers; a
  // split without items is left as it is.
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

  // A collapsed item takes no room; expanding gives it back the width it had.
  bool isItemCollapsed(int index) const;
  void setItemCollapsed(int index, bool collapsed);

 private:
  void saveDividers();

  QList<int> m_sizesBeforeCollapse;
};

}  // namespace vantry
