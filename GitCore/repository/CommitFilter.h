#pragma once

#include "GitCore/repository/Source.h"
#include "platform/DispatchQueue.h"

#include <QStringList>

namespace vantry {

// The filter of a commit search: where its walk starts and the paths it
// keeps. The paths are read and written on its own serial queue; the
// history model fills in the rest.
class CommitFilter {
 public:
  CommitFilter(Source source, QStringList paths);
  CommitFilter(const CommitFilter&) = delete;
  CommitFilter& operator=(const CommitFilter&) = delete;

  const Source& source() const { return m_source; }
  // Read synchronously on the filter's queue: never call it from there.
  QStringList paths() const;

 private:
  Source m_source;
  mutable platform::DispatchQueue m_serial;
  QStringList m_paths;
};

}  // namespace vantry
