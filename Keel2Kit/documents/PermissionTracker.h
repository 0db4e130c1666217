#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vantry {

class BookmarkManager;

// Makes sure the repository a request names can be read before anything
// opens: a readable repository, or one a stored bookmark covers, goes on at
// once; otherwise the user is asked to open the repository folder (or one
// above it) once, and the choice is stored as a bookmark. A linked working
// tree also needs the main working tree that holds its objects, which is
// examined (and asked for) in turn. Requests for one folder share one
// prompt and its answer. Main thread.
class PermissionTracker {
 public:
  using Completion = std::function<void(bool granted)>;
  // The prompt's title for a request URL.
  using TitleProvider = std::function<QString(const QUrl& request)>;

  PermissionTracker(BookmarkManager& bookmarks, TitleProvider title);
  virtual ~PermissionTracker();
  PermissionTracker(const PermissionTracker&) = delete;
  PermissionTracker& operator=(const PermissionTracker&) = delete;

  // `done` gets true when the request names no repository folder or the
  // folder can be read, false when the user cancelled the prompt.
  void requestAccess(const QUrl& request, Completion done);

  // Whether the folder's repository can be read as it is.
  virtual bool isReadable(const QString& folder) const;
  // The main working tree of a linked working tree at `folder`: the folder
  // around its common git directory, when that is another folder.
  virtual std::optional<QString> mainRepositoryFolder(const QString& folder) const;

  // The folders whose prompt is showing.
  std::size_t pendingPromptCount() const { return m_prompts.size(); }

 private:
  struct Prompt;

  // `seen` holds the working trees already settled on this request, so
  // that common directories naming each other cannot loop.
  void requestFolderAccess(const QString& folder, const QUrl& request, QStringList seen, Completion done);
  // After `folder` was settled as readable: its main working tree's access.
  void continueWithMainRepository(const QString& folder, const QUrl& request, QStringList seen,
                                  Completion done);
  void prompt(const QString& folder, const QString& title);
  void finish(const QString& folder, bool granted);

  BookmarkManager& m_bookmarks;
  TitleProvider m_title;
  std::map<QString, std::shared_ptr<Prompt>> m_prompts;  // by folder, links resolved
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace vantry
