/*
 * Keeps the field's text and the client in step. An edit or a new token changes m_text and then
 * runs textChanged(), which passes it on to the searcher and the client; matching files return
 * through the subscription made in connectToSearcher().
 */
#include "GitKit/search/SearchFieldModel.h"

#include "GitKit/search/FileSearchMenuItem.h"
#include "GitKit/search/SearchClient.h"
#include "GitKit/search/SearchResultsPublisher.h"

namespace vantry {

void SearchFieldModel::setSearchClient(const std::shared_ptr<SearchClient>& client) {
  m_client = client;
  connectToSearcher();
}

void SearchFieldModel::attach(const std::shared_ptr<SearchClient>& client) {
  if (!searchClient()) m_client = client;
  connectToSearcher();
  const std::shared_ptr<SearchClient> current = searchClient();
  const std::optional<platform::AttributedString> query = current ? current->historyQuery() : std::nullopt;
  // Goes through setText() and not textChanged(): showing the stored query neither starts a search
  // nor changes what the history shows.
  setText(query ? SearchFieldText::fromAttributedString(*query) : SearchFieldText());
}

void SearchFieldModel::connectToSearcher() {
  // Dropped first, so that the early returns below leave no subscription to a former searcher.
  m_menuItemListener.reset();
  m_menuSearcher.reset();
  const std::shared_ptr<SearchClient> client = searchClient();
  if (!client) return;
  const std::optional<QUrl> repositoryURL = client->repositoryURL();
  const std::shared_ptr<SearchResultsPublisher> searcher = client->searcher();
  if (!repositoryURL || !searcher) return;
  // Stays empty when the repository or searcher is missing, so textChanged() sees a difference and
  // tries again once there is a searcher.
  m_menuSearcher = searcher;
  m_menuItemListener = searcher->fileResultsPublisher().subscribe(
      [this, repositoryURL = *repositoryURL](const QStringList& paths) {
        SearchMenuItems rows;
        for (const QString& path : paths)
          if (auto row = FileSearchMenuItem::make(path, repositoryURL)) rows.push_back(std::move(row));
        if (m_hooks.showMenu) m_hooks.showMenu(rows);
      });
}

bool SearchFieldModel::replaceCharacters(platform::TextRange range, const QString& replacement) {
  if (!m_text.replaceCharacters(range, replacement)) return false;
  textChanged();
  return true;
}

bool SearchFieldModel::insertToken(std::shared_ptr<const Attachment> token) {
  if (!m_text.insertToken(std::move(token))) return false;
  // The widget shows the token and the emptied free text before the searcher and the client hear
  // of the change.
  if (m_hooks.textReplaced) m_hooks.textReplaced();
  textChanged();
  return true;
}

void SearchFieldModel::textChanged() {
  const std::shared_ptr<SearchClient> client = searchClient();
  if (client) {
    if (const std::shared_ptr<SearchResultsPublisher> searcher = client->searcher()) {
      // Subscribes before searching, so that the results of this very search reach the menu.
      if (searcher != m_menuSearcher.lock()) connectToSearcher();
      searcher->search(m_text.freeText());
    }
  }
  if (m_text.freeText().isEmpty() && m_hooks.closeMenu) m_hooks.closeMenu();
  if (!client) return;
  client->setSelectedSourceItem(m_text.sourceItem());
  client->setHistoryQuery(m_text.attributedString());
}

void SearchFieldModel::setText(SearchFieldText text) {
  m_text = std::move(text);
  if (m_hooks.textReplaced) m_hooks.textReplaced();
}

}  // namespace vantry
