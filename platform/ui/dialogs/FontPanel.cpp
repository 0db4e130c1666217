/*
 * Keeps one modeless font dialog and sends each font picked there to the callback given last.
 * orderFront stores the callback, creates the dialog when there is none, loads the selected font
 * into it and brings it forward; picks come back through the dialog's signal.
 */
#include "platform/ui/dialogs/FontPanel.h"

#include <QFontDialog>
#include <QPointer>

namespace platform::ui {

namespace {

class FontDialogPanel final : public FontPanel {
 public:
  void orderFront(std::function<void(const QFont&)> changeFont) override {
    m_changeFont = std::move(changeFont);
    if (!m_dialog) {
      // Parentless and modeless: the panel serves whichever window is in
      // front, and lives until the user closes it.
      m_dialog = new QFontDialog();
      m_dialog->setAttribute(Qt::WA_DeleteOnClose);
      m_dialog->setOption(QFontDialog::MonospacedFonts);
      m_dialog->setOption(QFontDialog::NoButtons);
      QObject::connect(m_dialog, &QFontDialog::currentFontChanged, m_dialog, [this](const QFont& font) {
        setSelectedFont(font);
        if (m_changeFont) m_changeFont(font);
      });
    }
    if (std::optional<QFont> font = selectedFont()) {
      // Setting the font emits currentFontChanged, so without the blocker changeFont would run for
      // a font the user did not pick.
      const QSignalBlocker blocker(m_dialog);
      m_dialog->setCurrentFont(*font);
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
  }

 private:
  // Null again once the dialog was closed and deleted itself; the next orderFront then builds a
  // new one.
  QPointer<QFontDialog> m_dialog;
  std::function<void(const QFont&)> m_changeFont;
};

FontPanel* g_panel = nullptr;

}  // namespace

FontPanel& FontPanel::current() {
  static FontDialogPanel dialog;
  return g_panel ? *g_panel : dialog;
}

void FontPanel::setCurrent(FontPanel* panel) { g_panel = panel; }

}  // namespace platform::ui
