#pragma once

#include "GitCore/git/OID.h"
#include "GitKit/search/SearchFailure.h"
#include "platform/Published.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantry {

// How a search client and its search field use a search; main thread only.
class SearchResultsPublisher {
 public:
  virtual ~SearchResultsPublisher() = default;
  // The whole current list of found commits, on every change.
  virtual platform::Publisher<QList<OID>> commitResultsPublisher() const = 0;
  // The whole current list of matching repository-relative paths.
  virtual platform::Publisher<QStringList> fileResultsPublisher() const = 0;
  virtual bool isSearching() const = 0;
  // isSearching() now and at each change, also when the search is replaced
  // or stopped.
  virtual platform::Publisher<bool> searchingPublisher() const = 0;
  // Why the current text found nothing, when its search failed; now and at
  // each change, before the search that failed ends.
  virtual platform::Publisher<std::optional<SearchFailure>> failurePublisher() const = 0;
  virtual void search(const QString& text) = 0;
};

}  // namespace vantry
