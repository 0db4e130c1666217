/*
 * Keeps the flag in shared heap memory and the installed token in a thread-local slot, which
 * scopes swap in and out.
 */
#include "platform/CancellationToken.h"

#include <utility>

namespace platform {

namespace {
thread_local std::optional<CancellationToken> t_installed;
}  // namespace

CancellationToken::CancellationToken() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}

void CancellationToken::cancel() { m_flag->store(true, std::memory_order_release); }

bool CancellationToken::isCancelled() const { return m_flag->load(std::memory_order_acquire); }

std::optional<CancellationToken> CancellationToken::current() { return t_installed; }

bool CancellationToken::isCurrentCancelled() { return t_installed && t_installed->isCancelled(); }

// The moved-from slot still counts as holding a token, one without a flag, until the body assigns
// the new one.
CancellationToken::Scope::Scope(CancellationToken token) : m_previous(std::move(t_installed)) {
  t_installed = std::move(token);
}

CancellationToken::Scope::~Scope() { t_installed = std::move(m_previous); }

}  // namespace platform
