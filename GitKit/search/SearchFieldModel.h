#pragma once

#include "GitKit/search/SearchFieldText.h"
#include "GitKit/search/SearchMenuItem.h"
#include "platform/Subscription.h"

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

class SearchClient;
class SearchResultsPublisher;

// What a commit search field does, without the widget: every change of its
// text goes to the client's searcher (the free text), the client's history
// (restricted to the tokens) and the client's stored query; the file
// results of the searcher come back as rows for the results menu. Main
// thread only.
class SearchFieldModel {
 public:
  struct Hooks {
    // The rows of a new list of matching files (possibly none).
    std::function<void(const SearchMenuItems&)> showMenu;
    std::function<void()> closeMenu;
    // The text changed under the widget (a token came, the text was set).
    std::function<void()> textReplaced;
  };

  SearchFieldModel() = default;
  explicit SearchFieldModel(Hooks hooks) : m_hooks(std::move(hooks)) {}
  SearchFieldModel(const SearchFieldModel&) = delete;
  SearchFieldModel& operator=(const SearchFieldModel&) = delete;

  std::shared_ptr<SearchClient> searchClient() const { return m_client.lock(); }
  // Held weakly; subscribes to the new client's file results.
  void setSearchClient(const std::shared_ptr<SearchClient>& client);
  // Placing the field in its window: keeps a client set before, else takes
  // `client`, subscribes, and shows the client's stored query.
  void attach(const std::shared_ptr<SearchClient>& client);
  void connectToSearcher();

  const SearchFieldText& text() const { return m_text; }
  // An edit by the user (typing, deleting, pasting), in the positions of
  // the attributed text; refused (false) when it would put text in front of
  // a token.
  bool replaceCharacters(platform::TextRange range, const QString& replacement);
  // Replaces the free text with the token, unless the field holds it
  // already (false).
  bool insertToken(std::shared_ptr<const Attachment> token);
  void textChanged();

 private:
  void setText(SearchFieldText text);

  Hooks m_hooks;
  std::weak_ptr<SearchClient> m_client;
  SearchFieldText m_text;
  std::optional<platform::Subscription> m_menuItemListener;
  // The searcher the menu follows: a client set up after the field was
  // placed gets its searcher later, and the next edit follows that one.
  std::weak_ptr<SearchResultsPublisher> m_menuSearcher;
};

}  // namespace vantry
