#include "app/shell/AboutWindow.h"

#include "app/welcome/WelcomeWindow.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/commands/Modifiers.h"
#include "platform/ui/dialogs/Workspace.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace vantry::app {

namespace {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

constexpr int kIconSize = 128;
constexpr int kDetailsPadding = 12;  // points, on every side of the details

// Starts from the application's font, so the family follows it and only size and weight differ.
QFont fontOfSize(int pointSize, QFont::Weight weight = QFont::Normal) {
  QFont font = QApplication::font();
  font.setPointSize(pointSize);
  font.setWeight(weight);
  return font;
}

// Changes only the text colour, in a copy of the label's own palette; that same palette decides
// between the dark and the light variant.
void setSecondaryColour(QLabel* label) {
  QPalette palette = label->palette();
  const bool dark = platform::ui::Appearance::isDark(palette);
  palette.setColor(QPalette::WindowText, SystemColors::color(SystemColor::secondaryLabel, dark));
  label->setPalette(palette);
}

}  // namespace

AboutWindow::AboutWindow(ApplicationResources resources, Qt::KeyboardModifiers modifiersWhenMade,
                         QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_resources(std::move(resources)) {
  // Closing frees the window, so it must be made with new, and a plain pointer to it dangles
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("AboutWindow"));
  auto* layout = new QHBoxLayout(this);
  // The window takes the size of its content and keeps it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  const int padding = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
  // The style's left margin serves for left, right and bottom; the top has none beyond the padding
  // of the details.
  layout->setContentsMargins(padding, 0, padding, padding);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("AboutIcon"));
  icon->setPixmap(QApplication::windowIcon().pixmap(kIconSize, kIconSize));
  layout->addWidget(icon, 0, Qt::AlignVCenter);
  layout->addWidget(makeDetails(), 0, Qt::AlignVCenter);
  // Only Alt, and only as the window is made: holding it later adds nothing.
  if (platform::ui::isOptionHeld(modifiersWhenMade) &&
      (modifiersWhenMade & ~Qt::KeypadModifier) == Qt::AltModifier) {
    // The keypad flag is masked out above, so Alt with it still counts, while Alt with Shift does
    // not.
    m_version->setToolTip(L("build.number.format", "Build %1").arg(buildNumber()));
  }
}

// Everything made here is a child of the returned widget, itself a child of the window, so Qt
// frees it all with the window.
QWidget* AboutWindow::makeDetails() {
  auto* details = new QWidget(this);
  auto* column = new QVBoxLayout(details);
  column->setContentsMargins(kDetailsPadding, kDetailsPadding, kDetailsPadding, kDetailsPadding);
  auto* name = new QLabel(L("Vantry", "Vantry"), details);
  name->setFont(fontOfSize(26, QFont::DemiBold));
  column->addWidget(name);
  m_version = new QLabel(versionString(), details);
  m_version->setObjectName(QStringLiteral("AboutVersion"));
  setSecondaryColour(m_version);
  column->addWidget(m_version);
  column->addSpacing(12);
  auto* buttons = new QHBoxLayout;
  // Each pair is a translated title and the untranslated resource name, which serves both for the
  // object name and for finding the PDF.
  const std::pair<QString, QString> documents[] = {
      {L("about.acknowledgements", "Acknowledgements"), QStringLiteral("acknowledgements")},
      {L("about.licence-agreement", "Licence Agreement"), QStringLiteral("license")},
  };
  for (const auto& [title, resource] : documents) {
    auto* button = new QPushButton(title, details);
    button->setObjectName(QStringLiteral("About-") + resource);
    button->setAutoDefault(false);
    // The resource name is captured by value because the array is gone by the time a click
    // arrives.
    connect(button, &QPushButton::clicked, this, [this, resource] { openDocument(resource); });
    buttons->addWidget(button);
  }
  // Takes up the spare width, which keeps the buttons together on the left.
  buttons->addStretch(1);
  column->addLayout(buttons);
  auto* copyright = new QLabel(QStringLiteral("Copyright \u00A9 2026 Quendar"), details);
  copyright->setFont(fontOfSize(9));
  setSecondaryColour(copyright);
  column->addWidget(copyright);
  return details;
}

QString AboutWindow::versionString() { return WelcomeWindow::versionString(); }

// QStringLiteral needs the macro to be a string literal, not a bare number.
QString AboutWindow::buildNumber() { return QStringLiteral(VANTRY_BUILD_NUMBER); }

void AboutWindow::openDocument(const QString& name) const {
  if (const std::optional<QString> path = m_resources.path(name, QStringLiteral("pdf")))
    platform::ui::Workspace::current().open(QUrl::fromLocalFile(*path));
}

}  // namespace vantry::app
