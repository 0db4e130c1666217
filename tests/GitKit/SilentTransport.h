#pragma once

#include "GitKit/diffview/HighlightTransport.h"

#include <memory>

namespace vantry::test {

// Counts the highlight requests and never answers them: the text keeps its
// plain colours.
class SilentTransport : public HighlightTransport {
 public:
  std::unique_ptr<Request> requestTokens(const QString&, const QString&, HighlightClient::Handler) override {
    ++requests;
    return std::make_unique<Request>();
  }
  int requests = 0;
};

}  // namespace vantry::test
