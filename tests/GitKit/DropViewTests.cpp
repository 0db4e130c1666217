/*
 * Checks which drags a DropView takes, when its outline shows, how the outline is measured and
 * drawn, and how a tab view keeps a drop view above its pages. The first tests call the dragging
 * methods directly with a DragInfo made by hand; later ones send Qt's drag events to the view or
 * to its native window, and expect the same state changes. A view finds its repository through the
 * window it sits in, so the helper types supply windows with and without a controller, and drag
 * sources that do or do not reveal their document.
 */
#include "GitKit/diffview/DropView.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/RepositoryWindowLink.h"
#include "GitKit/diffview/DragDestinationTabView.h"
#include "GitKit/diffview/DropOutlineView.h"
#include "UtilityKit/Colourway.h"
#include "platform/ui/appearance/Appearance.h"
#include "tests/GitCore/RepositoryControllerFixture.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

namespace vantry {
namespace {

using test::FakeDocument;
using test::GitRepo;
using Type = DiffDragSourceType;

QString S(const char* text) { return QString::fromUtf8(text); }

// A drop view that takes the kinds it is given and counts its drops.
class TestDropView : public DropView {
 public:
  explicit TestDropView(std::vector<Type> accepted, QWidget* parent = nullptr)
      : DropView(parent), m_accepted(std::move(accepted)) {}
  std::vector<Type> acceptedDragSourceTypes() const override { return m_accepted; }
  // Like the drop targets that take files from other applications.
  bool acceptsDrag(const DragInfo& info) const override {
    // Many tests pass no mime data, so the pointer is tested before it is dereferenced. A drag
    // without files inside the repository falls back to the rule of the base class.
    return (takesFiles && info.data && !draggedFileURLs(*info.data).isEmpty()) || DropView::acceptsDrag(info);
  }
  bool performDragOperation(const DragInfo& info) override {
    // The base call takes down the outline. Its result is ignored: this view counts every
    // performed drop and reports it as taken.
    DropView::performDragOperation(info);
    ++drops;
    return true;
  }
  int drops = 0;
  bool takesFiles = false;

 private:
  std::vector<Type> m_accepted;
};

// A repository window of a document.
struct LinkedWindow : QWidget, RepositoryWindowLink {
  std::shared_ptr<RepositoryController> repositoryController() const override { return controller; }
  // Runs the task within the call, so no work is left pending when the window goes out of scope.
  void perform(bool, std::function<void()> task) override { task(); }
  ConflictShower* conflictShower() const override { return nullptr; }
  void openRepositoryPaths(const QStringList&) override {}

  std::shared_ptr<FakeDocument> document = std::make_shared<FakeDocument>();
  // Built from the document, which therefore has to be declared before it.
  std::shared_ptr<RepositoryController> controller = RepositoryController::make(document);
};

// Where drags start: a diff drag source that may hold a repository
// controller, or a view of a window that answers for it.
struct PlainSource : QObject, DiffDragSource {
  // Without a kind this is a diff source that has nothing to drag.
  explicit PlainSource(std::optional<Type> kind) : type(kind) {}
  std::optional<Type> diffDragSourceType() const override { return type; }
  std::optional<Type> type;
};
struct HoldingSource : PlainSource, HasRepositoryController {
  HoldingSource(Type kind, std::shared_ptr<RepositoryController> held)
      : PlainSource(kind), controller(std::move(held)) {}
  std::shared_ptr<RepositoryController> repositoryController() const override { return controller; }
  std::shared_ptr<RepositoryController> controller;
};
// Holds no controller itself, so its document can only be told from the window it is a child of.
struct ViewSource : QWidget, DiffDragSource {
  explicit ViewSource(QWidget* parent) : QWidget(parent) {}
  std::optional<Type> diffDragSourceType() const override { return Type::stashed; }
};

TEST(DropView, TakesADraggedDiffOfAnAcceptedKindFromItsOwnDocument) {
  LinkedWindow window;
  LinkedWindow other;
  auto* view = new TestDropView({Type::staged, Type::stashed}, &window);
  QWidget unlinked;
  auto* unlinkedView = new TestDropView({Type::stashed}, &unlinked);

  QObject notASource;
  PlainSource nothingDraggable(std::nullopt);
  PlainSource commit(Type::commit);
  PlainSource stashed(Type::stashed);
  HoldingSource sameDocument(Type::stashed, window.controller);
  HoldingSource otherDocument(Type::staged, other.controller);
  // This controller exists but has no document, while the next source has no controller at all.
  // Neither gives the view a document to compare.
  HoldingSource noDocument(Type::stashed, RepositoryController::make(nullptr));
  HoldingSource noController(Type::stashed, nullptr);
  auto* viewHere = new ViewSource(&window);
  auto* viewThere = new ViewSource(&other);

  struct Case {
    const char* name;
    const DropView* target;
    QObject* source;
    const QWidget* destination;
    bool accepted;
  };
  // A kind the view takes and a matching destination window are needed in every accepted row.
  // After that only a document known to differ refuses the drag: a source that cannot tell its
  // document passes, with or without a repository in the window. The source of the other document
  // is of the staged kind, which the view takes, so the document alone decides that row.
  const std::vector<Case> cases{
      {"a drag from outside", view, nullptr, &window, false},
      {"a source that is no diff source", view, &notASource, &window, false},
      {"a diff source with nothing to drag", view, &nothingDraggable, &window, false},
      {"a kind the view does not take", view, &commit, &window, false},
      {"a source that cannot tell its document", view, &stashed, &window, true},
      {"a source of the same document", view, &sameDocument, &window, true},
      {"a source of another document", view, &otherDocument, &window, false},
      {"a controller without a document", view, &noDocument, &window, true},
      {"a holder without a controller", view, &noController, &window, true},
      {"a view of the same window", view, viewHere, &window, true},
      {"a view of another repository window", view, viewThere, &window, false},
      {"a drag over another window", view, &stashed, &other, false},
      {"a drag that names no window", view, &stashed, nullptr, false},
      {"a document's source over a window without one", unlinkedView, &sameDocument, &unlinked, false},
      {"an undocumented source over a window without one", unlinkedView, &stashed, &unlinked, true},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    // The mime data can be null because takesFiles stays false, which keeps the override from
    // looking at it.
    EXPECT_EQ(each.target->acceptsDrag({nullptr, each.source, each.destination}), each.accepted);
  }
}

TEST(DropView, AnAcceptedKindMatchesOnlyItself) {
  QWidget window;
  // Declared after its parent, so it is destroyed first and leaves the window's children. In the
  // other order the window would delete an object on the stack.
  const TestDropView view({Type::stashed}, &window);
  for (const Type type : {Type::unstaged, Type::staged, Type::stashed, Type::conflict, Type::commit}) {
    SCOPED_TRACE(rawValue(type).toStdString());
    PlainSource source(type);
    EXPECT_EQ(view.acceptsDragSource(&source), type == Type::stashed);
  }
}

TEST(DropView, OnlyTheLastEnteredViewShowsItsOutline) {
  QWidget first;
  QWidget second;
  auto* taking = new TestDropView({Type::stashed}, &first);
  auto* refusing = new TestDropView({}, &second);
  PlainSource stashed(Type::stashed);

  EXPECT_TRUE(taking->draggingEntered({nullptr, &stashed, &first}));
  EXPECT_TRUE(taking->isDragging());
  // The windows are never shown, so isVisible would be false in either state. isHidden tells the
  // outline's own state.
  EXPECT_FALSE(taking->outlineView()->isHidden());

  // Entering a view hides every other outline, even when the drag is refused.
  EXPECT_FALSE(refusing->draggingEntered({nullptr, &stashed, &second}));
  // The two views sit in separate windows, so hiding the other outlines must reach beyond the
  // view's own window.
  EXPECT_FALSE(taking->isDragging());
  EXPECT_TRUE(taking->outlineView()->isHidden());

  // An update turns the outline on again without a new enter, which gives the refused event below
  // something to hide.
  EXPECT_TRUE(taking->draggingUpdated({nullptr, &stashed, &first}));
  EXPECT_TRUE(taking->isDragging());
  // A drag delivered by Qt from outside the application has no source.
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(S("/tmp/a"))});
  QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, {});
  QCoreApplication::sendEvent(refusing, &enter);
  EXPECT_FALSE(enter.isAccepted());
  EXPECT_FALSE(taking->isDragging());
}

TEST(DropView, EveryEndOfTheHoverHidesTheOutlineAndOnlyPerformTakesTheDrop) {
  QWidget window;
  auto* view = new TestDropView({Type::stashed}, &window);
  PlainSource stashed(Type::stashed);
  const DropView::DragInfo info{nullptr, &stashed, &window};

  struct Case {
    const char* name;
    std::function<void()> end;
  };
  const std::vector<Case> cases{
      {"exit", [&] { view->draggingExited(); }},
      {"prepare", [&] { EXPECT_TRUE(view->prepareForDragOperation(info)); }},
      {"perform", [&] { view->performDragOperation(info); }},
      {"a refused update",
       [&] {
         // Without a source the update is refused, and that has to end the hover just as leaving
         // does.
         view->draggingUpdated({nullptr, nullptr, &window});
       }},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    view->draggingEntered(info);
    // Stops the test if the hover never began, since the checks after the end would then pass
    // without proving anything.
    ASSERT_TRUE(view->isDragging());
    each.end();
    EXPECT_FALSE(view->isDragging());
    EXPECT_TRUE(view->outlineView()->isHidden());
  }
  // Four hovers have ended, but only one through performDragOperation. Preparing hides the outline
  // and still leaves the drop untaken.
  EXPECT_EQ(view->drops, 1);
}

TEST(DropView, QtsDragEventsReachTheDraggingMessages) {
  GitRepo repo;
  LinkedWindow window;
  window.controller->openRepository(repo.url(), false);
  // No source kind is accepted here, so only files inside the open repository can make the view
  // take a drag.
  auto* view = new TestDropView({}, &window);
  view->takesFiles = true;
  // The events below point to the mime data without owning it, so it must outlive them.
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(repo.path() + S("/a"))});
  QMimeData outside;
  outside.setUrls({QUrl::fromLocalFile(S("/elsewhere/a"))});

  QDragEnterEvent refused(QPoint(1, 1), Qt::CopyAction, &outside, Qt::LeftButton, {});
  QCoreApplication::sendEvent(view, &refused);
  EXPECT_FALSE(refused.isAccepted());
  EXPECT_FALSE(view->isDragging());

  QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, {});
  QCoreApplication::sendEvent(view, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(view->isDragging());
  QDragMoveEvent move(QPoint(2, 2), Qt::CopyAction, &files, Qt::LeftButton, {});
  QCoreApplication::sendEvent(view, &move);
  EXPECT_TRUE(move.isAccepted());
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &files, Qt::LeftButton, {});
  QCoreApplication::sendEvent(view, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_FALSE(view->isDragging());
  EXPECT_EQ(view->drops, 1);

  // The drop has already ended the first hover, so the leave event needs a new one to end.
  QDragEnterEvent again(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, {});
  QCoreApplication::sendEvent(view, &again);
  ASSERT_TRUE(view->isDragging());
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(view, &leave);
  EXPECT_FALSE(view->isDragging());
}

TEST(DropView, OffersTheDroppedFilesInsideTheRepository) {
  GitRepo repo;
  LinkedWindow window;
  window.controller->openRepository(repo.url(), false);
  auto* view = new TestDropView({}, &window);
  const QString root = repo.path();

  QMimeData dragged;
  // With a root of /r, the root itself is left out, and so is /r2/a, which shares the leading
  // characters but lies beside the repository. /r/a and /r/d/ stay, in the order dragged and with
  // the trailing slash kept. /r/../outside climbs out of the root, and the last URL is not a local
  // file.
  dragged.setUrls({QUrl::fromLocalFile(root), QUrl::fromLocalFile(root + S("2/a")),
                   QUrl::fromLocalFile(root + S("/a")), QUrl::fromLocalFile(root + S("/d/")),
                   QUrl::fromLocalFile(root + S("/../outside")), QUrl(S("https://example.org/r/a"))});
  EXPECT_EQ(view->draggedFileURLs(dragged),
            (QList<QUrl>{QUrl::fromLocalFile(root + S("/a")), QUrl::fromLocalFile(root + S("/d/"))}));

  QWidget unlinked;
  auto* alone = new TestDropView({}, &unlinked);
  // Without a repository there is no root for a file to lie in, so nothing is offered.
  EXPECT_TRUE(alone->draggedFileURLs(dragged).isEmpty());
}

TEST(DropView, LetsTheMouseThroughUntilADragEntersItsWindow) {
  QWidget window;
  window.resize(200, 120);
  auto* button = new QPushButton(S("beneath"), &window);
  button->setGeometry(window.rect());
  // Created after the button, so it is stacked above it and covers it entirely. A click reaches
  // the button only if the view lets the mouse through.
  auto* view = new TestDropView({}, &window);
  view->setGeometry(window.rect());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // A widget has a window handle only once its native window exists, so this is read after
  // showing.
  QWindow* native = window.windowHandle();
  const QPoint centre = window.rect().center();
  QSignalSpy clicks(button, &QPushButton::clicked);

  // Sent to the native window, not to the button, so that Qt itself looks up the widget under the
  // point.
  QTest::mouseClick(native, Qt::LeftButton, {}, centre);
  EXPECT_EQ(clicks.count(), 1);

  int entered = 0;
  const platform::Subscription observer = platform::NotificationCenter::defaultCenter().addObserver(
      DropView::kDidEnterNotification, view, [&](const platform::Notification&) { ++entered; });
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(S("/tmp/a"))});
  QDragEnterEvent enter(centre, Qt::CopyAction, &files, Qt::LeftButton, {});
  QCoreApplication::sendEvent(native, &enter);
  // The view takes neither kinds nor files, yet the entry is announced: the drag found the view
  // above the button, though clicks pass through it.
  EXPECT_EQ(entered, 1);
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(native, &leave);

  QTest::mouseClick(native, Qt::LeftButton, {}, centre);
  // Once the drag has left, the view must let clicks through again, or the button would stay
  // covered.
  EXPECT_EQ(clicks.count(), 2);
}

TEST(DropOutlineView, MeasuresFollowTheViewsSize) {
  struct Case {
    QSizeF size;
    double inset, lineWidth, radius, dash, gap;
  };
  // The large measures need both sides to reach 300. One pixel less on either side gives the small
  // ones, and exactly 300 x 300 is already large.
  const std::vector<Case> cases{
      {{300, 299}, 15, 10, 10, 20, 10},
      {{299, 300}, 15, 10, 10, 20, 10},
      {{300, 300}, 20, 20, 20, 40, 20},
      {{800, 600}, 20, 20, 20, 40, 20},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(each.size.width()).arg(each.size.height()).toStdString());
    const DropOutlineView::Style style = DropOutlineView::style(each.size);
    EXPECT_EQ(style.inset, each.inset);
    EXPECT_EQ(style.lineWidth, each.lineWidth);
    EXPECT_EQ(style.cornerRadius, each.radius);
    EXPECT_EQ(style.dash, each.dash);
    EXPECT_EQ(style.gap, each.gap);
  }
}

TEST(DropOutlineView, DashesFitWholePeriodsIntoThePerimeter) {
  struct Case {
    QRectF frame;
    double dash, gap;
  };
  // The perimeter is that of the frame after the inset, with square corners: 400 x 300 less 20 on
  // each side is 360 x 260, so 1240 around. 21 periods of 60 would need 1260, so dash and gap both
  // shrink by 1240/1260, which keeps their ratio of two to one. In the last case the inset of 15
  // leaves a perimeter of 0, and there is no period to scale by.
  const std::vector<Case> cases{
      // 1240 / 60 rounds to 21 periods.
      {{0, 0, 400, 300}, 40 * 1240.0 / 1260, 20 * 1240.0 / 1260},
      // 990 / 30 is 33 periods exactly.
      {{0, 0, 300, 255}, 20, 10},
      // 400 / 30 rounds to 13 periods.
      {{0, 0, 120, 140}, 20 * 400.0 / 390, 10 * 400.0 / 390},
      // Not one period fits: the pattern stays.
      {{0, 0, 30, 30}, 20, 10},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.frame.width());
    const auto [dash, gap] =
        DropOutlineView::fittedDashes(each.frame, DropOutlineView::style(each.frame.size()));
    EXPECT_NEAR(dash, each.dash, 1e-9);
    EXPECT_NEAR(gap, each.gap, 1e-9);
  }
}

TEST(DropOutlineView, DrawsADashedAccentLineInLightAndDark) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    QWidget window;
    window.setPalette(platform::ui::Appearance::palette(dark));
    // Fills the window with its palette's colour, so that the gaps can be compared with a known
    // background.
    window.setAutoFillBackground(true);
    window.resize(400, 300);
    auto* view = new TestDropView({}, &window);
    view->setGeometry(window.rect());
    view->setDragging(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();

    const QColor background = window.palette().color(QPalette::Window);
    QColor stroke = DropOutlineView::strokeColor(dark);
    // The stroke may be translucent, so the colour expected on screen is the opaque stroke mixed
    // into the background by its alpha.
    const double alpha = stroke.alphaF();
    stroke.setAlphaF(1);
    const QColor expected = ColourwayShades::blend(background, stroke, alpha);
    // Three steps a channel allow for rounding in the blending.
    const auto near = [](QColor a, QColor b) {
      return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
             std::abs(a.blue() - b.blue()) <= 3;
    };
    // The top side of the large outline runs along y = 20, 20 pixels wide.
    int onLine = 0;
    int inGaps = 0;
    // Inset and corner radius are 20 each, so the straight part of the top side runs from 40 to
    // 360, and this range keeps clear of the corners. Of its 280 pixels about two thirds fall on
    // dashes and one third in gaps, roughly 187 and 93. The limits below leave room for softened
    // dash ends and for where the pattern starts.
    for (int x = 60; x < 340; ++x) {
      const QColor pixel = image.pixelColor(x, 20);
      onLine += near(pixel, expected);
      inGaps += near(pixel, background);
    }
    EXPECT_GT(onLine, 100);
    EXPECT_GT(inGaps, 50);
    // Nothing is drawn inside the outline.
    EXPECT_TRUE(near(image.pixelColor(200, 150), background));

    view->setDragging(false);
    EXPECT_TRUE(near(window.grab().toImage().pixelColor(image.width() / 2, 20), background) ||
                view->outlineView()->isHidden());
  }
}

// A tab view that makes a drop view that takes nothing, and counts how
// often it is asked.
class TestTabView : public DragDestinationTabView {
 public:
  int made = 0;

 protected:
  DropView* makeDropTarget() override {
    ++made;
    // The tab view is the parent and so deletes the drop view.
    return new TestDropView({}, this);
  }
};

TEST(DragDestinationTabView, KeepsItsDropViewOverEveryPage) {
  TestTabView tabs;
  tabs.resize(300, 200);
  // The drop view is made only when a page is added, not with the tab view.
  EXPECT_EQ(tabs.dropTarget(), nullptr);
  auto* first = new QWidget;
  tabs.addWidget(first);
  ASSERT_NE(tabs.dropTarget(), nullptr);
  // Qt keeps child widgets in stacking order with the topmost last. Children that are windows of
  // their own are skipped, as they are not stacked among the others.
  const auto topmost = [&] {
    QWidget* last = nullptr;
    for (QObject* child : tabs.children())
      if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
        last = static_cast<QWidget*>(child);
    return last;
  };
  EXPECT_EQ(topmost(), tabs.dropTarget());

  auto* second = new QWidget;
  tabs.addWidget(second);
  EXPECT_EQ(topmost(), tabs.dropTarget());
  tabs.setCurrentWidget(second);
  EXPECT_EQ(topmost(), tabs.dropTarget());
  // This child does not come through addWidget, and still has to end up beneath the drop view. The
  // event loop does not run before the check, so the order must be right at once.
  new QPushButton(S("corner"), &tabs);
  EXPECT_EQ(topmost(), tabs.dropTarget());
  // One drop view serves both pages, so adding the second must not ask for another.
  EXPECT_EQ(tabs.made, 1);

  tabs.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
  EXPECT_EQ(tabs.dropTarget()->geometry(), tabs.rect());
  // A shown widget handles its new size within resize, so the geometry can be checked without
  // running the event loop.
  tabs.resize(360, 240);
  EXPECT_EQ(tabs.dropTarget()->geometry(), tabs.rect());
}

}  // namespace
}  // namespace vantry
