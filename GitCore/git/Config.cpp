#include "GitCore/git/Config.h"

#include "GitCore/git/GitFolderFile.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitInitialisation.h"
#include "GitCore/git/Repository.h"

namespace vantry {

std::shared_ptr<Config> Config::global() {
  initialiseLibGit();
  // libgit2 would block on a configuration file that is a named pipe.
  if (!tryLibGit([] { GitFolderFile::checkConfigurationFiles(); })) {
    git_libgit2_shutdown();
    return nullptr;
  }
  LibGitHandle<git_config> handle;
  // Only the handle decides: missing files still give an empty
  // configuration, and a refusal is not reported.
  if (git_config_open_default(out(handle)) != 0) git_error_clear();
  if (!handle) {
    git_libgit2_shutdown();
    return nullptr;
  }
  return std::make_shared<Config>(LibGitObject<git_config>(std::move(handle)), nullptr, true);
}

std::shared_ptr<Config> Repository::config() const {
  return withLock([this]() -> std::shared_ptr<Config> {
    LibGitHandle<git_config> handle;
    const int status = git_repository_config(out(handle), this->handle());
    if (!LibGitError::succeeded(status) || !handle) return nullptr;
    return std::make_shared<Config>(LibGitObject<git_config>(std::move(handle)), repository(), false);
  });
}

Config::Config(LibGitObject<git_config> object, std::shared_ptr<Repository> repository, bool isGlobal)
    : m_libGitObject(std::move(object)), m_repository(std::move(repository)), m_isGlobal(isGlobal) {}

Config::~Config() {
  // The handle and the repository go first; only then may libgit2 shut down.
  m_libGitObject = LibGitObject<git_config>();
  m_repository.reset();
  if (m_isGlobal) git_libgit2_shutdown();
}

template <class F>
auto Config::run(F&& body) const {
  if (m_repository) return m_repository->withLock(body);
  return body();
}

std::optional<QString> Config::string(const QString& key) const {
  return run([&]() -> std::optional<QString> {
    LibGitBuffer buffer;
    const QByteArray name = key.toUtf8();
    // A key that is simply not set is an answer, not a failure.
    if (!LibGitError::found(
            git_config_get_string_buf(buffer.get(), m_libGitObject.object(), name.constData())))
      return std::nullopt;
    if (buffer.isEmpty()) return std::nullopt;
    return QString::fromUtf8(buffer.data(), qsizetype(buffer.size()));
  });
}

void Config::set(const QString& value, const QString& key) {
  run([&] {
    const QByteArray name = key.toUtf8();
    const QByteArray text = value.toUtf8();
    LibGitError::succeeded(
        git_config_set_string(m_libGitObject.object(), name.constData(), text.constData()));
  });
}

void Config::removeValue(const QString& key) {
  run([&] {
    const QByteArray name = key.toUtf8();
    // Nothing to remove is no failure either.
    LibGitError::found(git_config_delete_entry(m_libGitObject.object(), name.constData()));
  });
}

QString Config::defaultBranchName() const {
  const std::optional<QString> name = string(QStringLiteral("init.defaultBranch"));
  return name && !name->isEmpty() ? *name : QStringLiteral("master");
}

void Config::setDefaultBranchName(const QString& name) { set(name, QStringLiteral("init.defaultBranch")); }

}  // namespace vantry
