#pragma once

#include <QIcon>
#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class Attachment;

// One row of the search results menu: an icon, a title and a lighter
// subtitle, and the token the field puts into its text when the row is
// picked. Immutable.
class SearchMenuItem {
 public:
  virtual ~SearchMenuItem() = default;

  virtual const QIcon& image() const = 0;
  virtual const QString& title() const = 0;
  virtual const std::optional<QString>& subtitle() const = 0;
  // A new token each time.
  virtual std::shared_ptr<const Attachment> attachment() const = 0;
};

using SearchMenuItems = std::vector<std::shared_ptr<const SearchMenuItem>>;

}  // namespace vantry
