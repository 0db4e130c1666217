#pragma once

#include <memory>

namespace vantry {

class SearchMenuItem;

// Who is told the row picked in the results menu: the search field.
class SearchMenuListener {
 public:
  virtual ~SearchMenuListener() = default;
  virtual void searchMenuDidSelect(const std::shared_ptr<const SearchMenuItem>& item) = 0;
};

}  // namespace vantry
