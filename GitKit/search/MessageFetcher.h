#pragma once

#include "GitKit/search/Fetcher.h"

namespace vantry {

// The fetcher of the message index: its results are commit ids.
class MessageFetcher final : public Fetcher {
 public:
  static std::shared_ptr<MessageFetcher> make(std::shared_ptr<SearchIndex> index) {
    if (!index) return nullptr;
    return std::shared_ptr<MessageFetcher>(new MessageFetcher(std::move(index)));
  }

 private:
  explicit MessageFetcher(std::shared_ptr<SearchIndex> index)
      : Fetcher(std::move(index), SearchCategory::message) {}
};

}  // namespace vantry
