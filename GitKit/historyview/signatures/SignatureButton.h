#pragma once

#include "GitCore/git/CodeSignatureStatus.h"
#include "GitCore/git/OID.h"

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

#include <optional>

class QAbstractItemView;

namespace platform::ui {
class Popover;
}

namespace vantry {

class GPGStateTracker;

// A commit's signature state as one glyph in a status colour, for the rows
// of a table: a tick for a good signature, a cross for a bad one, a dot for
// one that could not be verified, nothing for an unsigned commit. It asks
// the signature resolver of its repository when it enters a window and
// after the public keys changed, and opens the signature's details in a
// popover when clicked. In the selected row of the focused table the glyph
// turns white. Main thread only.
class SignatureButton : public QPushButton {
 public:
  // `keys`: whose key-list changes make the button ask again; none for the
  // process's tracker.
  explicit SignatureButton(QWidget* parent = nullptr, GPGStateTracker* keys = nullptr);

  const std::optional<OID>& oid() const { return m_oid; }
  // Inside a window the state of the old commit is forgotten and the new
  // one's is asked for at once.
  void setOid(std::optional<OID> oid);

  const std::optional<CodeSignatureStatus>& signatureStatus() const { return m_signatureStatus; }
  const QColor& tintColour() const { return m_tintColour; }
  // The colour the glyph is drawn in now.
  QColor contentTintColour() const;

  void updateStatusDisplay();
  void updateColour();
  void publicKeysDidChange();
  void requestStatus();
  // Opens the details of the current state in a popover beside the button.
  void showStatus();

  // A host's show() (a table placing the button in a row) leaves it
  // hidden while there is no glyph.
  void setVisible(bool visible) override;

  // The popover while it is open.
  platform::ui::Popover* popover() const { return m_popover; }

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void moveToWindow();
  void stopObserving();
  QAbstractItemView* enclosingTable() const;
  bool rowIsSelectedInFocusedTable() const;

  GPGStateTracker* m_keys;
  std::optional<OID> m_oid;
  std::optional<CodeSignatureStatus> m_signatureStatus;
  QColor m_tintColour;
  QColor m_contentTintColour;
  QList<QMetaObject::Connection> m_observations;
  QPointer<QWidget> m_observedWindow;
  QPointer<platform::ui::Popover> m_popover;
};

}  // namespace vantry
