#include "services/highlighting/CurrentLexerRun.h"

namespace vantry {

CurrentLexerRun& CurrentLexerRun::shared() {
  static CurrentLexerRun* run = new CurrentLexerRun();  // connection queues use it until the process ends
  return *run;
}

CurrentLexerRun::Scope::Scope(const QString& requesterId, const QByteArray& key,
                              platform::CancellationToken token) {
  CurrentLexerRun& current = shared();
  std::lock_guard lock(current.m_mutex);
  current.m_run = Run{++current.m_serial, requesterId, key, std::move(token)};
}

CurrentLexerRun::Scope::~Scope() {
  CurrentLexerRun& current = shared();
  std::lock_guard lock(current.m_mutex);
  current.m_run.reset();
}

void CurrentLexerRun::supersede(const QString& requesterId, const std::function<QByteArray()>& keyOfNewText) {
  std::optional<Run> run;
  {
    std::lock_guard lock(m_mutex);
    if (!m_run || m_run->requesterId != requesterId) return;
    run = m_run;
  }
  // Hashed outside the lock: a large text takes a while, and the main
  // queue's next run must not wait for it to start.
  if (keyOfNewText() == run->key) return;
  std::lock_guard lock(m_mutex);
  if (m_run && m_run->serial == run->serial) m_run->token.cancel();
}

void CurrentLexerRun::cancel(const QString& requesterId) {
  std::lock_guard lock(m_mutex);
  if (m_run && m_run->requesterId == requesterId) m_run->token.cancel();
}

}  // namespace vantry
