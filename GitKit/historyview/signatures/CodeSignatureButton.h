#pragma once

#include "GitCore/git/CodeSignatureStatus.h"
#include "GitCore/git/OID.h"
#include "platform/ui/controls/Popover.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

namespace vantry {

class CommitSignatureResolver;
class GPGStateTracker;

// The signature glyph at the end of a history row's second line: a tick, a
// cross or a question mark for a good, bad or unverifiable signature, and
// nothing at all (not even something to click) for an unsigned commit. It
// asks the resolver when it is shown and again after every change of the
// public keys; clicking it opens the signer's details below it. Main thread
// only.
class CodeSignatureButton : public QWidget {
 public:
  // A re-check started by a key-list change.
  class Task {
   public:
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    // Whether it got as far as asking the resolver.
    bool hasAsked() const { return m_asked; }

   private:
    friend class CodeSignatureButton;
    std::atomic<bool> m_cancelled = false;
    std::atomic<bool> m_asked = false;
  };

  // `keys`: whose key-list changes start a re-check; none for the process's
  // tracker.
  CodeSignatureButton(std::optional<OID> oid, std::shared_ptr<CommitSignatureResolver> resolver,
                      bool isHighlighted, QWidget* parent = nullptr, GPGStateTracker* keys = nullptr);

  const std::optional<OID>& oid() const { return m_oid; }
  const std::shared_ptr<CommitSignatureResolver>& resolver() const { return m_resolver; }
  const CodeSignatureStatus& status() const { return m_status; }
  // The answer the row had before making the button: its first showing
  // then asks nothing.
  void setKnownStatus(CodeSignatureStatus status);
  const std::shared_ptr<Task>& task() const { return m_task; }
  bool isShowingPopover() const { return m_showingPopover; }
  // Opens or closes the details popover.
  void setShowingPopover(bool showing);
  platform::ui::Popover* popover() const { return m_popover; }

  bool isHighlighted() const { return m_isHighlighted; }
  // The row's selection highlight, which turns the good and bad glyphs white.
  void setHighlighted(bool highlighted);

  // The symbol drawn; empty for an unsigned commit.
  QString symbolName() const;
  QColor glyphColour() const;
  bool isHeavy() const;

  void publicKeyListDidUpdate();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void setStatus(CodeSignatureStatus status);
  void resolveNow();

  const std::optional<OID> m_oid;
  const std::shared_ptr<CommitSignatureResolver> m_resolver;
  CodeSignatureStatus m_status = CodeSignatureStatus::unsignedStatus();
  std::shared_ptr<Task> m_task;
  bool m_showingPopover = false;
  bool m_isHighlighted;
  bool m_asksWhenShown = true;
  QPointer<platform::ui::Popover> m_popover;
};

}  // namespace vantry
