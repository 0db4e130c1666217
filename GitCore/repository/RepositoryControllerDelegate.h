#pragma once

#include "GitCore/repository/RefreshCenter.h"

#include <cstdint>
#include <memory>

namespace vantry {

// The status overlays and the overlay window state that the commit search
// indexer keeps; their requirements belong to their consumers.
class IndexOverlayStatusProtocol {
 public:
  virtual ~IndexOverlayStatusProtocol() = default;
};

class OverlayWindowStateProtocol {
 public:
  virtual ~OverlayWindowStateProtocol() = default;
};

// What a repository controller needs from the document that owns it.
class RepositoryControllerDelegate : public RefreshCenter {
 public:
  using RefreshCenter::refresh;

  virtual void reloadCommitList(std::uint8_t argument) = 0;
  virtual bool allowsCommitIndexing() const = 0;
  virtual std::shared_ptr<IndexOverlayStatusProtocol> makeIndexOverlayStatus() = 0;
  virtual std::shared_ptr<OverlayWindowStateProtocol> overlayWindowState() const = 0;
  // The number of diff lines that fit the document's window.
  virtual int maxVisibleLineCount() const = 0;
  virtual void messageDidChange() = 0;
};

}  // namespace vantry
