/*
 * Composes the what() text once from domain and code, so a remote name set later does not show in
 * it.
 */
#include "GitCore/git/ErrorWithRemoteName.h"

namespace vantry {

ErrorWithRemoteName::ErrorWithRemoteName(QString domain, long long code, std::optional<QString> remoteName)
    : m_domain(std::move(domain)), m_code(code), m_remoteName(std::move(remoteName)) {
  setWhat(m_domain + QLatin1Char(' ') + QString::number(m_code));
}

}  // namespace vantry
