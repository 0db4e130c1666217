#pragma once

#include "platform/Subscription.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace vantry {

class Emptyable;
class MultipleSelectionable;
class PlaceholderBox;

// The placeholder item of a tab view controller: one line of text in a box,
// "No Changes" or the content's own empty message, or during a multiple
// selection "Multiple Changes Selected" (or the content's message) over the
// content's auxiliary view. It reads the contents it is given weakly and
// updates itself when it appears and on every file-status refresh of its
// window. Main thread only.
class PlaceholderViewController : public QWidget {
  Q_OBJECT

 public:
  explicit PlaceholderViewController(QWidget* parent = nullptr);
  ~PlaceholderViewController() override;

  // The content whose emptiness is shown; setting it updates the text.
  // Held weakly: a content that is not a QObject is not held at all.
  Emptyable* emptyable() const;
  void setEmptyable(Emptyable* content);
  MultipleSelectionable* multipleSelectionable() const;
  void setMultipleSelectionable(MultipleSelectionable* content);

  // Shown under the text during a multiple selection, hidden otherwise.
  // A new view replaces the old one in the box; the old one leaves the
  // placeholder without a parent, its maker's again. The same view again
  // changes nothing.
  QWidget* multipleSelectionAuxilliaryView() const { return m_auxiliaryView; }
  void setMultipleSelectionAuxilliaryView(QWidget* view);

  PlaceholderBox* box() const { return m_box; }
  QLabel* label() const { return m_label; }
  QVBoxLayout* stackView() const { return m_stackView; }

  // Takes the text (and the auxiliary view) from the contents as they are.
  // (Not `update`: that is the widget's repaint.)
  virtual void updatePlaceholder();
  // Follows the file-status refreshes of the window from now on and
  // updates once.
  virtual void viewWillAppear();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPointer<QObject> m_emptyableObject;
  Emptyable* m_emptyable = nullptr;
  QPointer<QObject> m_multipleSelectionableObject;
  MultipleSelectionable* m_multipleSelectionable = nullptr;
  QPointer<QWidget> m_auxiliaryView;
  PlaceholderBox* m_box;
  QLabel* m_label;
  QVBoxLayout* m_stackView;
  std::optional<platform::Subscription> m_refreshHelper;
};

}  // namespace vantry
