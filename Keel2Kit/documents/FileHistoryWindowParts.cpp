/*
 * Holds the single finder, created empty on first use.
 */
#include "Keel2Kit/documents/FileHistoryWindowParts.h"

namespace vantry {

FileHistoryWindowParts::Finder& FileHistoryWindowParts::finder() {
  static Finder finder;
  return finder;
}

}  // namespace vantry
