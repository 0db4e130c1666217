#pragma once

#include "GitCore/git/OID.h"
#include "platform/Published.h"

#include <QList>
#include <QString>
#include <QStringList>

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
  virtual void search(const QString& text) = 0;
};

}  // namespace vantry
