#pragma once

#include "GitCore/repository/SelectedSourceItem.h"
#include "platform/AttributedString.h"

#include <QUrl>

#include <memory>
#include <optional>

namespace vantry {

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
};

}  // namespace vantry
