/*
 * Keeps one commit's signature status and shows it as a glyph, hiding the button while there is
 * none to show. A new commit, a new parent or a change of the public keys each drop the status,
 * refresh the display and ask again through requestStatus(), whose callback stores the answer and
 * refreshes once more. The status colour is kept apart from the colour drawn, so that selecting
 * the row can turn the glyph white and deselecting it can bring the colour back.
 */
#include "GitKit/historyview/signatures/SignatureButton.h"

#include "GitCore/git/CommitSignatureResolver.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/GPGStateTracker.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/signatures/CodeSignatureStatusViewController.h"
#include "UtilityKit/ViewLookup.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/Popover.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

struct Display {
  QString glyph;
  SystemColor colour;
};

// Empty both while no answer has come and for an unsigned commit; callers treat the two alike and
// hide the button.
std::optional<Display> display(const std::optional<CodeSignatureStatus>& status) {
  if (!status) return std::nullopt;
  switch (status->kind()) {
    case CodeSignatureStatus::Kind::good:
      return Display{QStringLiteral("\u2713"), SystemColor::tertiaryLabel};
    case CodeSignatureStatus::Kind::bad:
      // The text presentation selector keeps the cross from turning into an
      // emoji.
      return Display{QStringLiteral("\u2716\uFE0E"), SystemColor::systemRed};
    case CodeSignatureStatus::Kind::unverified:
      return Display{QStringLiteral("\u25CF"), SystemColor::systemOrange};
    case CodeSignatureStatus::Kind::unsigned_:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

SignatureButton::SignatureButton(QWidget* parent, GPGStateTracker* keys)
    : QPushButton(parent),
      m_keys(keys),
      m_tintColour(SystemColors::color(SystemColor::tertiaryLabel)),
      m_contentTintColour(m_tintColour) {
  setFlat(true);
  // A click must not take the focus from the table, since the white glyph depends on the table
  // having it.
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QPushButton::clicked, this, [this] { showStatus(); });
  // Made inside its window, it gets no parent change to tell it so.
  moveToWindow();
}

// Without a parent the commit is just stored; moveToWindow() asks for its status once the button
// is given one.
void SignatureButton::setOid(std::optional<OID> oid) {
  m_oid = std::move(oid);
  if (!parentWidget()) return;
  m_signatureStatus.reset();
  updateStatusDisplay();
  requestStatus();
}

void SignatureButton::updateStatusDisplay() {
  const std::optional<Display> shown = display(m_signatureStatus);
  if (!shown) {
    hide();
    return;
  }
  show();
  setText(shown->glyph);
  m_tintColour = SystemColors::color(shown->colour);
  updateColour();
}

// show() and hide() arrive here as well, so m_signatureStatus has to hold the new status before
// updateStatusDisplay() is called.
void SignatureButton::setVisible(bool visible) {
  QPushButton::setVisible(visible && display(m_signatureStatus).has_value());
}

QAbstractItemView* SignatureButton::enclosingTable() const {
  return enclosingSuperview<QAbstractItemView>(this);
}

// The button knows no row number: it maps its centre into the viewport and asks the table which
// index lies there. So the answer follows the button's present position, and is false where no row
// lies beneath it.
bool SignatureButton::rowIsSelectedInFocusedTable() const {
  QAbstractItemView* table = enclosingTable();
  if (!table || !table->selectionModel()) return false;
  const QModelIndex index = table->indexAt(mapTo(table->viewport(), rect().center()));
  if (!index.isValid()) return false;
  return table->selectionModel()->isRowSelected(index.row(), index.parent()) &&
         table->window()->focusWidget() == table;
}

void SignatureButton::updateColour() {
  m_contentTintColour = rowIsSelectedInFocusedTable() ? QColor(Qt::white) : m_tintColour;
  QPalette shade = palette();
  // Sets all three groups, so the glyph keeps its colour when the window is inactive or the button
  // disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    shade.setColor(group, QPalette::ButtonText, m_contentTintColour);
  setPalette(shade);
}

QColor SignatureButton::contentTintColour() const { return m_contentTintColour; }

void SignatureButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::ParentChange) moveToWindow();
}

// Only watches: the event goes on to the window as usual.
bool SignatureButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_observedWindow && event->type() == QEvent::WindowActivate) updateColour();
  return QPushButton::eventFilter(watched, event);
}

// The connections are kept in a list because their senders differ. The window pointer clears
// itself if the window is destroyed first, hence the test.
void SignatureButton::stopObserving() {
  for (const QMetaObject::Connection& connection : std::as_const(m_observations)) disconnect(connection);
  m_observations.clear();
  if (m_observedWindow) m_observedWindow->removeEventFilter(this);
  m_observedWindow = nullptr;
}

void SignatureButton::moveToWindow() {
  // Comes first, so that a second move does not leave the old table connected or connect the same
  // one twice.
  stopObserving();
  if (QAbstractItemView* table = enclosingTable()) {
    if (QItemSelectionModel* selection = table->selectionModel()) {
      m_observations << connect(selection, &QItemSelectionModel::selectionChanged, this,
                                [this] { updateColour(); });
    }
    m_observedWindow = window();
    m_observedWindow->installEventFilter(this);
    GPGStateTracker* keys = m_keys ? m_keys : &GPGStateTracker::shared();
    m_observations << connect(keys, &GPGStateTracker::publicKeyListDidUpdate, this,
                              [this] { publicKeysDidChange(); });
    updateColour();
  }
  if (!parentWidget()) return;
  // The resolver is found through the widget's place in the window, so a status from the old place
  // is not carried over.
  m_signatureStatus.reset();
  updateStatusDisplay();
  requestStatus();
}

void SignatureButton::publicKeysDidChange() {
  // New keys cannot change the verdict on a commit that has no signature.
  if (!m_signatureStatus || m_signatureStatus->isUnsigned()) return;
  m_signatureStatus.reset();
  updateStatusDisplay();
  requestStatus();
}

void SignatureButton::requestStatus() {
  // Does nothing while a status is held, which is why callers reset it before they ask again.
  if (!m_oid || m_signatureStatus) return;
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  if (!controller || !controller->commitSignatureResolver()) return;
  // The answer may arrive after the button is gone; the pointer is null by then and the callback
  // returns. The id is copied to tell answers apart: if the button asked for commit A and was then
  // given B, A's answer no longer matches.
  QPointer<SignatureButton> button(this);
  const QString requested = m_oid->rawValue();
  controller->commitSignatureResolver()->requestSignature(
      *m_oid, [button, requested](const OID&, const CodeSignatureStatus& status) {
        // A late answer for the commit the button showed before is dropped.
        if (!button || !button->m_oid || button->m_oid->rawValue() != requested) return;
        button->m_signatureStatus = status;
        button->updateStatusDisplay();
      });
}

void SignatureButton::showStatus() {
  auto* content = new CodeSignatureStatusViewController();
  content->setStatus(m_signatureStatus);
  auto* popover = new platform::ui::Popover(content, this);
  // Closing deletes the popover, and m_popover then turns null by itself. The content was given
  // its own copy of the status, so a later answer does not alter an open popover.
  popover->setAttribute(Qt::WA_DeleteOnClose);
  m_popover = popover;
  popover->showRelativeTo(rect(), this, platform::ui::Popover::Edge::right);
}

}  // namespace vantry
