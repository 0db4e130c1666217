#pragma once

#include <QString>

#include <optional>

namespace vantry {

// Content that can tell its tab view controller to show the placeholder
// instead of itself. Adopted by views and view controllers (QObjects), so
// that a placeholder can hold them weakly.
class Emptyable {
 public:
  virtual ~Emptyable() = default;

  virtual bool isEmpty() const = 0;
  // What the placeholder says instead of "No Changes"; none: that.
  virtual std::optional<QString> emptyMessage() const = 0;
};

}  // namespace vantry
