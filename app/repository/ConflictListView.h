#pragma once

#include "app/repository/ConflictedFileSelectionState.h"
#include "platform/Subscription.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QListWidget;
class QProgressBar;
class QStackedWidget;

namespace vantry {

class ConflictListHeaderView;
class ConflictListModel;
class ConflictListRow;
class PlaceholderView;
class StateSummaryView;

// The workspace content of a repository window's main tab: a loading
// indicator until the working copy's changes have been loaded once, then
// the working copy's changes or the conflicted files (one card each), or a
// placeholder when there is nothing to show. While files are listed, the
// header bar sits above; otherwise, while the repository is in the middle
// of an operation, its state summary does. The list's selection and keyboard focus follow the
// model's selectedRelativePath and conflictListIsFocused both ways. Main
// thread.
class ConflictListView : public QWidget {
  Q_OBJECT

 public:
  // The view of the working copy's changes (the document's), and what to
  // tell it each time it is shown.
  struct LocalChangesView {
    QWidget* view = nullptr;
    std::function<void()> didAppear;
  };
  // Made once, when the changes are first shown, for the given parent.
  using LocalChangesViewMaker = std::function<LocalChangesView(QWidget* parent)>;

  static constexpr int kDefaultHeaderHeight = 28;
  // The height of a card before any was measured, in pixels.
  static constexpr int kEstimatedRowHeight = 160;

  ConflictListView(std::shared_ptr<ConflictListModel> model, LocalChangesViewMaker makeLocalChangesView,
                   int headerHeight = kDefaultHeaderHeight, QWidget* parent = nullptr);
  ~ConflictListView() override;

  enum class Content { loading, placeholder, localChanges, conflicts };
  Content content() const;
  bool showsPlaceholder() const;

  ConflictListHeaderView* header() const { return m_header; }
  QListWidget* list() const { return m_list; }
  PlaceholderView* placeholder() const { return m_placeholder; }
  StateSummaryView* stateSummary() const { return m_stateSummary; }
  // None until the working copy's changes were first shown.
  QWidget* localChangesView() const { return m_localChanges; }
  // The row cards made so far, in list order: a row's card is made when it
  // first comes near the visible part of the list, so that a long list
  // opens at once; list()->count() is the number of rows.
  std::vector<ConflictListRow*> rows() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void syncRows();
  void makeVisibleRows();
  void makeRow(int index, const ConflictedFileSelectionState& state);
  int estimatedRowHeight(const ConflictedFileSelectionState& state) const;
  void sizeItems();
  void syncSelection();
  void syncFocus();
  void placeHeader();
  void showPlaceholder();

  std::shared_ptr<ConflictListModel> m_model;
  LocalChangesViewMaker m_makeLocalChangesView;
  int m_headerHeight;
  QStackedWidget* m_stack;
  QProgressBar* m_loading;
  PlaceholderView* m_placeholder = nullptr;
  QWidget* m_placeholderHost;
  QWidget* m_localChanges = nullptr;
  std::function<void()> m_localChangesDidAppear;
  QWidget* m_localChangesHost;
  QListWidget* m_list;
  ConflictListHeaderView* m_header;
  StateSummaryView* m_stateSummary;
  // One a list item, null until made; owned by the items' widgets.
  std::vector<ConflictListRow*> m_rows;
  // The height of the last made card without and with the badge, for the
  // cards not made yet.
  std::array<std::optional<int>, 2> m_measuredHeights;
  bool m_makingRows = false;
  // Set while the view itself moves the list's selection or focus.
  bool m_syncing = false;
  bool m_subscribing = false;
  std::vector<platform::Subscription> m_subscriptions;
};

}  // namespace vantry
