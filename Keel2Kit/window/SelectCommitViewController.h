#pragma once

#include "GitCore/git/Changeset.h"
#include "platform/Subscription.h"

#include <QWidget>

#include <optional>
#include <utility>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace vantry {

class SearchField;
class SelectCommitHeaderView;
class SelectCommitSplitViewController;

// The content of the commit chooser: the heading with the commit being
// compared, the content split, and Compare and Cancel. Compare is enabled
// while the picked changeset differs from the document's first one; it
// ends the sheet and opens the comparison of the two, the older commit
// first and the working copy always second. The document is the one behind
// the repository window the sheet belongs to; the chooser's context is
// the sheet. Main thread.
class SelectCommitViewController : public QWidget {
  Q_OBJECT

 public:
  explicit SelectCommitViewController(QWidget* parent = nullptr);
  ~SelectCommitViewController() override;

  SelectCommitSplitViewController* contentViewController() const { return m_contentViewController; }
  QPushButton* compareButton() const { return m_compareButton; }
  QPushButton* cancelButton() const { return m_cancelButton; }
  SearchField* searchField() const { return m_searchField; }
  // Made at the first appearance; null before.
  SelectCommitHeaderView* headerCommitView() const { return m_headerCommitView; }

  // Each time the view is about to be shown: the chooser's own commit list
  // (made once), the Compare button kept in step with the selection, and
  // the heading (made once).
  void viewWillAppear();
  void updateCompareButton();
  // Ends the sheet.
  void cancel();
  // Ends the sheet and opens the comparison (or only beeps without a
  // repository or with two equal sides).
  void compare();

  // The sides in the order a comparison opens them: two commits (or
  // stashes) with times, the older first; then a working copy in front
  // goes behind.
  static std::pair<std::optional<Changeset>, std::optional<Changeset>> comparisonOrder(
      std::optional<Changeset> a, std::optional<Changeset> b);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void viewDidLoad();
  void makeHeader();
  void endSheet();

  SelectCommitSplitViewController* m_contentViewController;
  QVBoxLayout* m_stackView;
  QHBoxLayout* m_headerStackView;
  QPushButton* m_compareButton;
  QPushButton* m_cancelButton;
  SearchField* m_searchField;
  std::optional<platform::Subscription> m_commitSelectionListener;
  SelectCommitHeaderView* m_headerCommitView = nullptr;
};

}  // namespace vantry
