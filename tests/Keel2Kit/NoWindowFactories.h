#pragma once

#include "Keel2Kit/documents/Keel2WindowFactories.h"

namespace vantry::test {

// Leaves documents without registered windows for its lifetime, as an
// application that never registered them, and restores them after.
class NoWindowFactories {
 public:
  NoWindowFactories() { Keel2WindowFactories::shared() = {}; }
  ~NoWindowFactories() { Keel2WindowFactories::shared() = m_saved; }
  NoWindowFactories(const NoWindowFactories&) = delete;
  NoWindowFactories& operator=(const NoWindowFactories&) = delete;

 private:
  Keel2WindowFactories m_saved = Keel2WindowFactories::shared();
};

}  // namespace vantry::test
