#include "services/highlighting/CurrentLexerRun.h"

#include <QCryptographicHash>

namespace vantry {

CurrentLexerRun& CurrentLexerRun::shared() {
  static CurrentLexerRun* run = new CurrentLexerRun();  // connection queues use it until the process ends
  return *run;
}

QByteArray CurrentLexerRun::keyOf(const QByteArray& text, const std::optional<QString>& lexerName,
                                  const std::optional<QString>& filename) {
  QCryptographicHash hash(QCryptographicHash::Blake2b_256);
  hash.addData(text);
  // Each part with its presence and length, so no two requests share a key.
  for (const std::optional<QString>& part : {lexerName, filename}) {
    const QByteArray bytes = part ? part->toUtf8() : QByteArray();
    hash.addData(part ? QByteArrayView("\1") : QByteArrayView("\0", 1));
    hash.addData(QByteArray::number(bytes.size()) + ':');
    hash.addData(bytes);
  }
  return hash.result();
}

CurrentLexerRun::Scope::Scope(const QString& requesterId, const QByteArray& key,
                              platform::CancellationToken token) {
  CurrentLexerRun& current = shared();
  std::lock_guard lock(current.m_mutex);
  current.m_run = Run{++current.m_serial, requesterId, key, std::move(token)};
}

bool CurrentLexerRun::Scope::askedAgain() const {
  CurrentLexerRun& current = shared();
  std::lock_guard lock(current.m_mutex);
  return current.m_run && current.m_run->askedAgain;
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
  const bool sameText = keyOfNewText() == run->key;
  std::lock_guard lock(m_mutex);
  if (!m_run || m_run->serial != run->serial) return;
  if (sameText) {
    m_run->askedAgain = true;
  } else {
    m_run->token.cancel();
  }
}

void CurrentLexerRun::cancel(const QString& requesterId) {
  std::lock_guard lock(m_mutex);
  if (m_run && m_run->requesterId == requesterId) m_run->token.cancel();
}

}  // namespace vantry
