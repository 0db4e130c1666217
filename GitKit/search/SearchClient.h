#pragma once

#include "GitCore/repository/SelectedSourceItem.h"
#include "platform/AttributedString.h"

#include <QUrl>

#include <memory>
#include <optional>

namespace vantry {

class SearchProgress;
class SearchResultsPublisher;

// Who a commit search field searches for: the repository document, or the
// window that picks a commit to compare with. Its members that a changeset
// context also has are spelled alike, so that one implementation answers
// both. Main thread only.
class SearchClient {
 public:
  virtual ~SearchClient() = default;

  // Whether the field may open its results menu while the user types.
  virtual bool allowsSearchMenu() const = 0;
  // The field's text as last stored: tokens, then the free text.
  virtual std::optional<platform::AttributedString> historyQuery() const = 0;
  virtual void setHistoryQuery(std::optional<platform::AttributedString> query) = 0;
  // What the history shows; the field makes it a search restricted to its
  // tokens.
  virtual std::optional<SelectedSourceItem> selectedSourceItem() const = 0;
  virtual void setSelectedSourceItem(std::optional<SelectedSourceItem> item) = 0;
  // The running search of the client's history, which the free text goes
  // to; none while there is none.
  virtual std::shared_ptr<SearchResultsPublisher> searcher() const = 0;
  // The top folder of the repository; the file rows are made under it.
  virtual std::optional<QUrl> repositoryURL() const = 0;
  // Whether a search runs, for the progress indicator; none hides it.
  virtual std::shared_ptr<SearchProgress> searchProgress() const = 0;
  // A path filter of the history is still walking it.
  virtual bool isFilteringCommits() const = 0;
  // What the client posts "com.quendar.GitKit.searchProgressDidChange"
  // with, on the main thread, whenever its search progress changes.
  virtual std::shared_ptr<void> notificationObject() = 0;
};

}  // namespace vantry
