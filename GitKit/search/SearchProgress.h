#pragma once

#include <memory>

namespace vantry {

class SearchClient;

// Whether a commit search still runs, so that more results may come. Each
// kind holds its client weakly and answers false once it is gone. Main
// thread only.
class SearchProgress {
 public:
  virtual ~SearchProgress() = default;
  virtual bool isSearching() const = 0;
};

// The text search of a client's history: its searcher's own answer.
class MessageSearchProgress final : public SearchProgress {
 public:
  explicit MessageSearchProgress(std::weak_ptr<SearchClient> client) : m_client(std::move(client)) {}
  bool isSearching() const override;

 private:
  std::weak_ptr<SearchClient> m_client;
};

// A history restricted to paths: whether the filter is still walking.
class CommitFilterSearchProgress final : public SearchProgress {
 public:
  explicit CommitFilterSearchProgress(std::weak_ptr<SearchClient> client) : m_client(std::move(client)) {}
  bool isSearching() const override;

 private:
  std::weak_ptr<SearchClient> m_client;
};

// What a repository document answers: the text search's progress while the
// history shows search results, the filter's while it shows a filtered
// history, and no search for anything else it shows.
class DocumentSearchProgress final : public SearchProgress {
 public:
  explicit DocumentSearchProgress(const std::weak_ptr<SearchClient>& document)
      : m_document(document), m_messageSearchProgress(document), m_filterSearchProgress(document) {}
  bool isSearching() const override;

 private:
  std::weak_ptr<SearchClient> m_document;
  const MessageSearchProgress m_messageSearchProgress;
  const CommitFilterSearchProgress m_filterSearchProgress;
};

}  // namespace vantry
