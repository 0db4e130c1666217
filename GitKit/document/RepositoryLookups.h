#pragma once

#include "GitCore/repository/HasRepositoryController.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace platform::ui {
class WindowController;
}

namespace vantry {

class ChangesetContext;
class RefreshCenter;
class RepositoryController;
class RepositoryDocument;
class RepositoryWindow;

// How interface objects find the repository behind them, each time they
// need it, without holding it. A widget inside a view that its window
// controller linked asks that controller. Otherwise a window asks the
// window it is a sheet or a child of first, then its window controller
// (through the document that lists it), then the table of detached sheets;
// any other widget asks its window. Main thread; each answers null when
// nothing is found.

// Set once by the window controller that builds `view`: the look-ups below
// then answer for the view and the widgets inside it from `controller`
// instead of searching the windows and the documents. Held weakly; a
// controller that is gone answers nothing.
void linkWindowController(QWidget* view, platform::ui::WindowController* controller);
// The controller linked to the widget or to the nearest view around it in
// its window; none when nothing set a link.
platform::ui::WindowController* linkedWindowController(const QWidget* widget);

std::shared_ptr<RepositoryController> repositoryController(const platform::ui::WindowController* controller);
std::shared_ptr<RepositoryController> repositoryController(const QWidget* widget);

// The first refresh centre among the parent windows and then the window
// controller; the pointer lives as long as that controller.
RefreshCenter* refreshCenter(const QWidget* widget);

// The window itself, its controller when either is a context, else the
// repository document of the window.
ChangesetContext* changesetContext(const QWidget* widget);
// The controller when it is a context, else its repository document.
ChangesetContext* changesetContext(const platform::ui::WindowController* controller);

// The parent window when it is a repository window, else the window
// itself when it is one; one level only.
RepositoryWindow* repositoryWindow(const QWidget* widget);

// The delegate of the holder's controller when it is a repository
// document.
std::shared_ptr<RepositoryDocument> repositoryDocument(const HasRepositoryController& holder);

// A widget seen as a holder of a repository controller: what views use to
// observe refreshes. Holds the widget weakly.
class WidgetRepositoryLink : public HasRepositoryController {
 public:
  explicit WidgetRepositoryLink(const QWidget* widget) : m_widget(widget) {}

  std::shared_ptr<RepositoryController> repositoryController() const override;
  // Does not own the centre: the publishers it hands out do not need it.
  std::shared_ptr<RefreshCenter> refreshCenter() const override;

 private:
  QPointer<const QWidget> m_widget;
};

}  // namespace vantry
