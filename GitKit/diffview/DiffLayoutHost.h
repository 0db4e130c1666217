#pragma once

#include "GitCore/diff/DiffContext.h"

#include <optional>

namespace vantry {

class TextBlockDecoratorManager;

// What the diff layout manager needs of the view it paints beyond
// platform::ui::TextView; the diff text view answers it.
class DiffLayoutHost {
 public:
  virtual ~DiffLayoutHost() = default;

  // Whether the view has the keyboard focus in the active window: only then
  // is its selection emphasised and its current line shown.
  virtual bool isFocusedForDrawing() const = 0;
  // The kind of diff shown; none before it is known.
  virtual std::optional<DiffContext> diffContext() const = 0;
  // The owner of the view's block decorators; none when it is gone.
  virtual TextBlockDecoratorManager* decoratorManager() const = 0;
};

}  // namespace vantry
