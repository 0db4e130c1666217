/*
 * Builds one line of reference names for a commit and picks its text colour. The names come from
 * commitReferences, filtered by kind, and the repository is looked up again at each reading, so no
 * pointer to it is kept between calls. Text and colour are updated apart: a new commit reads the
 * text again, selection and emphasis only recolour, and a move into a repository window does both.
 */
#include "GitKit/historyview/references/RefNameLabel.h"

#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/historyview/references/CommitReferences.h"
#include "UtilityKit/Colourway.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

const QChar kEnSpace(0x2002);

// Null when there is no controller or it has no manager. The shared pointer keeps the manager
// alive while the caller reads it.
std::shared_ptr<ReferenceManager> referenceManagerOf(const QWidget* widget) {
  const std::shared_ptr<RepositoryController> controller = repositoryController(widget);
  return controller ? controller->referenceManager() : nullptr;
}

}  // namespace

RefNameLabel::RefNameLabel(Kind kind, QWidget* parent) : QLabel(parent), m_kind(kind) {
  setTextFormat(Qt::PlainText);
  updateTextColor();
  // Made inside its window, it gets no parent change to tell it so.
  moveToWindow();
}

void RefNameLabel::setOid(std::optional<OID> oid) {
  m_oid = std::move(oid);
  reloadText();
}

void RefNameLabel::setSelected(bool selected) {
  m_selected = selected;
  updateTextColor();
}

void RefNameLabel::setCellEmphasized(bool emphasized) {
  m_cellEmphasized = emphasized;
  updateTextColor();
}

// HEAD counts as a local name: a commit with HEAD, a tag v1 and the branch main gives HEAD and
// main for localBranch, but only v1 for tag. Conflict sides are left out by passing no conflict
// tracker.
QStringList RefNameLabel::names(Kind kind, const ReferenceManager& references, const OID& oid) {
  const bool local = kind == Kind::localBranch;
  const QList<CommitReference> all = commitReferences(&references, nullptr, oid, false, true);
  QStringList result;
  for (const CommitReference& reference : all) {
    const bool wanted = (reference.kind == CommitReferenceKind::head && local) ||
                        (reference.kind == CommitReferenceKind::localBranch && local) ||
                        (reference.kind == CommitReferenceKind::remoteBranch && kind == Kind::remoteBranch) ||
                        (reference.kind == CommitReferenceKind::tag && kind == Kind::tag);
    if (wanted) result.append(reference.title);
  }
  return result;
}

void RefNameLabel::updateText() {
  const std::shared_ptr<ReferenceManager> references = referenceManagerOf(this);
  if (!references || !m_oid) {
    // Hidden or shown stays as it was: only the text goes.
    setText(QString());
    return;
  }
  const QStringList found = names(m_kind, *references, *m_oid);
  setText(found.join(kEnSpace));
  // This also shows a label again that an earlier commit without such references had hidden.
  setHidden(found.isEmpty());
}

// The label is the timer's context, so a label deleted before the timer fires is not called.
void RefNameLabel::reloadText() {
  updateText();
  // Once more after the events already queued: a refresh that is on its
  // way may move the references.
  QTimer::singleShot(0, this, [this] { updateText(); });
}

QColor RefNameLabel::baseColor() const {
  switch (m_kind) {
    case Kind::localBranch:
      return SystemColors::color(SystemColor::label, isDark());
    case Kind::remoteBranch:
      return SystemColors::color(SystemColor::secondaryLabel, isDark());
    case Kind::tag:
      // Darker in the dark appearance, so white text still reads on it.
      return ColourwayShades::blend(SystemColors::color(SystemColor::systemOrange, isDark()), Qt::black,
                                    isDark() ? 0.36 : 0.125);
  }
  return {};
}

QColor RefNameLabel::textColor() const { return palette().color(QPalette::WindowText); }

// Asks the application's palette and not the label's own, whose WindowText updateTextColor
// overwrites.
bool RefNameLabel::isDark() const { return platform::ui::Appearance::isDark(QApplication::palette()); }

// A selection counts as focused only in the active window, with the focus on the label or on an
// ancestor such as the table around it.
bool RefNameLabel::isFocusedSelected() const {
  if (!m_selected || !window()->isActiveWindow()) return false;
  const QWidget* focus = window()->focusWidget();
  return focus && (focus == this || focus->isAncestorOf(this));
}

// Focus and window activation are read at this moment and not watched here, so a caller has to
// call again when they change. In the light appearance a plain label goes 0.25 toward black, one
// in an emphasized cell 0.25 toward white, and a focused selection 0.6125 toward white.
void RefNameLabel::updateTextColor() {
  const bool focused = isFocusedSelected();
  const bool towardWhite = isDark() || m_cellEmphasized || focused;
  const QColor colour = ColourwayShades::blend(
      baseColor(), towardWhite ? QColor(Qt::white) : QColor(Qt::black), focused ? 0.6125 : 0.25);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, colour);
  setPalette(palette);
}

void RefNameLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // The setPalette call in updateTextColor sends a palette change through this method too;
  // reacting only to a new parent keeps that from leading back into it.
  if (event->type() == QEvent::ParentChange) moveToWindow();
}

void RefNameLabel::moveToWindow() {
  RepositoryWindow* repository = repositoryWindow(this);
  if (!repository) return;
  QPointer<RefNameLabel> label(this);
  repository->perform(true, [label] {
    if (!label) return;
    label->updateTextColor();
    label->updateText();
  });
}

}  // namespace vantry
