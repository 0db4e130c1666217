/*
 * Tracks, under one mutex, the newest request of each requester until its job takes the text.
 * `arrive` and `cancel` empty the older entry's text but leave the entry itself to whoever `post`
 * gave it to, so a later `take` of that entry yields none.
 */
#include "services/highlighting/PendingTexts.h"

#include "services/highlighting/CurrentLexerRun.h"

#include <utility>

namespace vantry {

PendingTexts& PendingTexts::shared() {
  static PendingTexts* texts = new PendingTexts();  // connection queues use it until the process ends
  return *texts;
}

void PendingTexts::arrive(const QString& requesterId, const QByteArray& text,
                          const std::optional<QString>& lexerName, const std::optional<QString>& filename,
                          const std::function<void(std::shared_ptr<Entry>)>& post) {
  auto entry = std::make_shared<Entry>();
  entry->m_requesterId = requesterId;
  entry->m_lexerName = lexerName;
  entry->m_filename = filename;
  entry->m_text = text;
  std::lock_guard lock(m_mutex);
  // Before the slot is overwritten: the older entry is found through it.
  letGoLocked(requesterId);
  m_onTheirWay[requesterId] = entry;
  // Runs with the mutex held, which is not recursive, so `post` must not call back into this
  // class.
  post(std::move(entry));
}

void PendingTexts::cancel(const QString& requesterId, const std::function<void()>& post) {
  std::lock_guard lock(m_mutex);
  letGoLocked(requesterId);
  m_onTheirWay.erase(requesterId);
  post();
}

std::optional<QByteArray> PendingTexts::take(const std::shared_ptr<Entry>& entry) {
  std::lock_guard lock(m_mutex);
  const auto newest = m_onTheirWay.find(entry->m_requesterId);
  // A late older entry must not remove its successor: with A replaced by B, taking A leaves B in
  // the map and returns none.
  if (newest != m_onTheirWay.end() && newest->second == entry) m_onTheirWay.erase(newest);
  return std::exchange(entry->m_text, std::nullopt);
}

std::optional<QByteArray> PendingTexts::keyOnItsWay(const QString& requesterId) {
  std::shared_ptr<Entry> newest;
  std::optional<QByteArray> text;
  {
    std::lock_guard lock(m_mutex);
    const auto found = m_onTheirWay.find(requesterId);
    if (found == m_onTheirWay.end()) return std::nullopt;
    newest = found->second;
    text = newest->m_text;  // shared, not copied
  }
  // Hashed outside the lock, which connection queues wait for.
  if (!text) return std::nullopt;
  // Read without the lock: `arrive` sets both names before it publishes the entry.
  return CurrentLexerRun::keyOf(*text, newest->m_lexerName, newest->m_filename);
}

std::vector<QByteArray> PendingTexts::textsOnTheirWay() {
  std::vector<QByteArray> texts;
  std::lock_guard lock(m_mutex);
  for (const auto& [requesterId, entry] : m_onTheirWay)
    if (entry->m_text) texts.push_back(*entry->m_text);
  return texts;
}

void PendingTexts::letGoLocked(const QString& requesterId) {
  const auto previous = m_onTheirWay.find(requesterId);
  if (previous != m_onTheirWay.end()) previous->second->m_text.reset();
}

}  // namespace vantry
