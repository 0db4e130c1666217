/*
 * Puts the inspector sidebar beside the difftool pane and carries the sidebar's width and
 * collapsed state over through the user defaults. The constructor builds both panes and reads the
 * saved state; dragging the handle and collapsing or expanding write it back. Showing, resizing
 * and expanding end in applyWidth, which reads the remembered width without changing it, so a
 * narrow window does not overwrite the user's choice.
 */
#include "Keel2Kit/difftool/DiffToolSplitViewController.h"

#include "GitKit/historyview/inspector/CommitInspectorContentView.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "platform/UserDefaults.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>

namespace vantry {

namespace {

// The saved state: a version, then the sidebar's width and whether it is
// collapsed.
constexpr qint32 kStateVersion = 1;

}  // namespace

DiffToolSplitViewController::DiffToolSplitViewController(QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), m_inspector(new CommitInspectorViewController(this)) {
  setObjectName(QStringLiteral("DiffToolSplitView"));
  // A drag cannot fold a pane away, so the sidebar collapses only by being hidden, which is what
  // isSidebarCollapsed reads.
  setChildrenCollapsible(false);
  QWidget* sidebar = m_inspector->view();
  sidebar->setMinimumWidth(kSidebarMinimumWidth);
  addWidget(sidebar);
  addWidget(new DiffToolViewController(this));
  setStretchFactor(0, 0);
  setStretchFactor(1, 1);
  m_inspector->setIncludeFileList(true);
  restore();
  connect(this, &QSplitter::splitterMoved, this, [this] {
    // A hidden sidebar has no width the user chose, so the last one stands.
    if (!isSidebarCollapsed()) m_sidebarWidth = sizes().value(0, m_sidebarWidth);
    save();
  });
}

DiffToolViewController* DiffToolSplitViewController::diffToolViewController() const {
  for (int i = 0; i < count(); ++i)
    if (auto* found = qobject_cast<DiffToolViewController*>(widget(i))) return found;
  return nullptr;
}

bool DiffToolSplitViewController::isSidebarCollapsed() const { return widget(0)->isHidden(); }

void DiffToolSplitViewController::setSidebarCollapsed(bool collapsed) {
  if (collapsed == isSidebarCollapsed()) return;
  widget(0)->setHidden(collapsed);
  if (!collapsed) applyWidth();
  save();
}

void DiffToolSplitViewController::toggleSidebar() { setSidebarCollapsed(!isSidebarCollapsed()); }

void DiffToolSplitViewController::showSidebarIfCollapsed() {
  if (isSidebarCollapsed()) toggleSidebar();
}

void DiffToolSplitViewController::showEvent(QShowEvent* event) {
  QSplitter::showEvent(event);
  applyWidth();
}

void DiffToolSplitViewController::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  applyWidth();
}

// The sidebar keeps the width the user gave it whatever the window's width
// (narrowed only while the window is too narrow for it); the difftool pane
// takes the rest.
void DiffToolSplitViewController::applyWidth() {
  if (isSidebarCollapsed()) return;
  const int total = std::max(width() - handleWidth(), 0);
  // The inner max keeps the upper bound from falling below the lower, which std::clamp requires.
  // With a remembered width of 260, a total of 1000 gives 260, 200 gives 200, and 100 gives 180
  // with nothing left for the pane.
  const int sidebar = std::clamp(m_sidebarWidth, kSidebarMinimumWidth, std::max(total, kSidebarMinimumWidth));
  setSizes({sidebar, std::max(total - sidebar, 0)});
}

void DiffToolSplitViewController::restore() {
  const std::optional<QByteArray> saved = platform::UserDefaults::standard().dataValue(kAutosaveName);
  if (!saved) return;
  QDataStream stream(*saved);
  qint32 version = 0;
  qint32 width = 0;
  bool collapsed = false;
  stream >> version >> width >> collapsed;
  // A state of another version or cut short is not ours to read.
  if (stream.status() != QDataStream::Ok || version != kStateVersion || width <= 0) return;
  m_sidebarWidth = width;
  // Hidden directly rather than through setSidebarCollapsed, which would write the state back.
  widget(0)->setHidden(collapsed);
}

void DiffToolSplitViewController::save() {
  QByteArray state;
  QDataStream stream(&state, QIODevice::WriteOnly);
  // The order and types must match what restore reads; changing them needs a new kStateVersion.
  stream << kStateVersion << qint32(m_sidebarWidth) << isSidebarCollapsed();
  platform::UserDefaults::standard().setValue(kAutosaveName, state);
}

}  // namespace vantry
