#pragma once

#include "GitCore/diff/DiffContext.h"

#include <QPointer>

#include <optional>

class QKeyEvent;

namespace vantry {

class SearchField;
class SearchMenuWindow;

// The window that hosts a commit search field and its results menu: the
// repository window, the window that picks a commit. Main thread only.
class SearchOwner {
 public:
  virtual ~SearchOwner() = default;

  // The results menu of the field that showed it last; the field owns it,
  // so the owner holds it as a guarded pointer.
  virtual QPointer<SearchMenuWindow> searchMenuWindow() const = 0;
  virtual void setSearchMenuWindow(QPointer<SearchMenuWindow> window) = 0;
  // The search field being edited in the window (it has the keyboard
  // focus); none otherwise.
  virtual SearchField* focusedSearchField() const = 0;
  // True only while a key typed over the history is handed to the field.
  virtual bool isTypingThrough() const = 0;
  virtual void setTypingThrough(bool typingThrough) = 0;
  // What the window's repository document shows (commit: the history of
  // commits); none without a document.
  virtual std::optional<DiffContext> repositoryDiffContext() const = 0;
  // A key typed over the history, to be taken as text input for the
  // window's search field (isTypingThrough() is true meanwhile).
  virtual void interpretKeyEvent(const QKeyEvent& event) = 0;
};

}  // namespace vantry
