/*
 * Holds the process's one factory table, built empty on first use.
 */
#include "Keel2Kit/documents/Keel2WindowFactories.h"

namespace vantry {

Keel2WindowFactories& Keel2WindowFactories::shared() {
  static Keel2WindowFactories factories;
  return factories;
}

}  // namespace vantry
