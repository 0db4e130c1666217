#pragma once

#include "platform/Subscription.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace platform::ui {
class SegmentedControl;
}

namespace vantry {

class ConflictListModel;
class ConflictListSymbol;

// The bar above the conflict list: the repository's state on the left (the
// conflict badge while a file is unresolved, a checkmark once all are), the
// Changes/Conflicts switch in the middle, and the number of unresolved
// files on the right. The switch and the model's isShowingLocalChanges
// follow each other; coming on screen it shows the default tab. Main
// thread.
class ConflictListHeaderView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHorizontalInset = 10;
  // How far the bar draws over the content below it.
  static constexpr int kOverhang = 8;

  explicit ConflictListHeaderView(std::shared_ptr<ConflictListModel> listModel, QWidget* parent = nullptr);
  ~ConflictListHeaderView() override;

  bool hasUnresolvedFiles() const;
  int unresolvedFileCount() const;
  QString conflictCountText() const;
  // 0 is Changes, 1 is Conflicts. Choosing shows the working copy's
  // changes or the conflicted files.
  int selectedIndex() const { return m_selectedIndex; }
  void setSelectedIndex(int index);

  ConflictListSymbol* conflictSymbol() const { return m_conflictSymbol; }
  QLabel* checkmark() const { return m_checkmark; }
  QLabel* stateLabel() const { return m_state; }
  QLabel* countLabel() const { return m_count; }
  platform::ui::SegmentedControl* picker() const { return m_picker; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void placeParts();
  // Moves the switch without asking the model.
  void showSelectedIndex(int index);

  std::shared_ptr<ConflictListModel> m_listModel;
  int m_selectedIndex = 0;
  QWidget* m_stateGroup;
  ConflictListSymbol* m_conflictSymbol;
  QLabel* m_checkmark;
  QLabel* m_state;
  platform::ui::SegmentedControl* m_picker;
  QLabel* m_count;
  std::vector<platform::Subscription> m_subscriptions;
};

}  // namespace vantry
