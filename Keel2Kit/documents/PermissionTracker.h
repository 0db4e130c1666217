#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>

namespace vantry {

class BookmarkManager;

// Makes sure the repository a request names can be read before anything
// opens: a readable repository, or one a stored bookmark covers, goes on at
// once; otherwise the user is asked to open the repository folder (or one
// above it) once, and the choice is stored as a bookmark. Requests for one
// folder share one prompt and its answer. Main thread.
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

  // The folders whose prompt is showing.
  std::size_t pendingPromptCount() const { return m_prompts.size(); }

 private:
  struct Prompt;

  void prompt(const QString& folder, const QString& title);
  void finish(const QString& folder, bool granted);

  BookmarkManager& m_bookmarks;
  TitleProvider m_title;
  std::map<QString, std::shared_ptr<Prompt>> m_prompts;  // by folder, links resolved
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace vantry
