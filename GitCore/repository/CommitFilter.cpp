#include "GitCore/repository/CommitFilter.h"

namespace vantry {

CommitFilter::CommitFilter(Source source, QStringList paths)
    : m_source(std::move(source)),
      m_serial(QStringLiteral("com.quendar.larkspan.CommitFilter.serial")),
      m_paths(std::move(paths)) {}

QStringList CommitFilter::paths() const {
  return m_serial.syncResult([this] { return m_paths; });
}

}  // namespace vantry
