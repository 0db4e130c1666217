#pragma once

namespace platform::ui {
class TextStorage;
}

namespace vantry {

// The owner of a diff text controller (the view controller of a diff text
// view): it owns the text view and its storage, which the controller edits,
// and is told after every change. Main thread.
class DiffTextUpdatable {
 public:
  virtual ~DiffTextUpdatable() = default;

  // Whether the next incremental update must start from an empty text.
  virtual bool wantsFullReload() = 0;
  // The storage of the owner's text view; null without a text view.
  virtual platform::ui::TextStorage* textStorage() = 0;
  // Moves the text view's caret and scroll position to the start of the
  // text; nothing without a text view.
  virtual void moveToBeginningOfDocument() = 0;
  // After every change the controller makes to the text.
  virtual void diffTextDidUpdate() = 0;
};

}  // namespace vantry
