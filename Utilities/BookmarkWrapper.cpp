/*
 * Resolves bookmark data to a path, opens scoped access to it and closes that access when the
 * wrapper is destroyed.
 */
#include "Utilities/BookmarkWrapper.h"

#include "platform/Bookmark.h"

namespace vantry {

using platform::Bookmark;

std::shared_ptr<BookmarkWrapper> BookmarkWrapper::create(const QByteArray& data) {
  const std::optional<Bookmark::Resolved> resolved = Bookmark::resolve(data, Bookmark::kResolutionWithoutUI);
  if (!resolved) return nullptr;
  QString location = resolved->path;
  if (resolved->isStale) {
    const bool accessing = Bookmark::startAccessing(location);
    if (const auto fresh = Bookmark::create(location, Bookmark::kCreationMinimalBookmark)) {
      const auto again = Bookmark::resolve(*fresh, 0);
      if (again && !again->isStale) location = again->path;
    }
    // Stops on resolved->path, where this access began, since location may already hold the
    // renewed path.
    if (accessing) Bookmark::stopAccessing(resolved->path);
  }
  // No wrapper is made without access, so the destructor's stop matches this start.
  if (!Bookmark::startAccessing(location)) return nullptr;
  return std::shared_ptr<BookmarkWrapper>(new BookmarkWrapper(location));
}

BookmarkWrapper::~BookmarkWrapper() { Bookmark::stopAccessing(m_url); }

}  // namespace vantry
