#pragma once

#include <vector>

namespace vantry {

// What the text view and its layout manager drive of a block decorator,
// without knowing the kind of block it decorates.
class TextBlockDecoratable {
 public:
  virtual ~TextBlockDecoratable() = default;

  // Brings the decorator's views in line with the blocks of its kind in the
  // text view's prepared content.
  virtual void updatePreparedRect() = 0;
  // Forgets the last pass, so that the next one does the full work.
  virtual void invalidate() = 0;
};

// The owner of a text view's decorators: the text view asks it for them
// after layout and before preparing new content.
class TextBlockDecoratorManager {
 public:
  virtual ~TextBlockDecoratorManager() = default;

  virtual std::vector<TextBlockDecoratable*> decorators() const = 0;
};

}  // namespace vantry
