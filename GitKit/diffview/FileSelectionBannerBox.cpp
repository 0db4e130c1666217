/*
 * Draws a tinted banner that acts as one large button and shades itself by pointer state. The
 * labels sit in a layout, while a transparent button is stretched over the whole box and sends
 * clicks to the view controller's deselectAll(). Pointer, wheel, button and palette events lead to
 * updateColours(), which reads the current state and hands one fill and two text colours to
 * setColours(). The fill is kept in a member for paintEvent(), the text colours in the labels'
 * palettes.
 */
#include "GitKit/diffview/FileSelectionBannerBox.h"

#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QWheelEvent>

namespace vantry {

namespace {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

// `tint` laid over `ground` at `amount` (0 to 1), opaque.
QColor mixed(const QColor& ground, const QColor& tint, double amount) {
  // Linear between the two ends: from 0.2 to 0.6 at 0.5 gives 0.4.
  const auto channel = [amount](float from, float to) { return from + float(amount) * (to - from); };
  return QColor::fromRgbF(channel(ground.redF(), tint.redF()), channel(ground.greenF(), tint.greenF()),
                          channel(ground.blueF(), tint.blueF()));
}

// How much of the blue the fill takes: plain, under the pointer, pressed.
// A dark ground needs more of it to show.
double tintAmount(bool dark, int step) {
  // The step is an unchecked index and must be 0, 1 or 2; a further state needs an entry in both
  // tables.
  static constexpr double kLight[] = {0.14, 0.22, 0.30};
  static constexpr double kDark[] = {0.30, 0.40, 0.50};
  return dark ? kDark[step] : kLight[step];
}

QColor fillFor(bool dark, int step) {
  return mixed(SystemColors::color(SystemColor::textBackground, dark),
               SystemColors::color(SystemColor::systemBlue, dark), tintAmount(dark, step));
}

}  // namespace

QColor FileSelectionBannerBox::bannerColor(bool dark) { return fillFor(dark, 0); }

FileSelectionBannerBox::FileSelectionBannerBox(DiffTextContainerViewController* viewController,
                                               QWidget* parent)
    : QFrame(parent),
      m_viewController(viewController),
      m_infoLabel(new QLabel(this)),
      m_actionLabel(new QLabel(platform::ui::L("diff.banner.show-all", "Show All Files"), this)),
      m_button(new QPushButton(this)) {
  // The controller must not be null: connect() and updateColours() use it without a further check.
  // It is held as a plain pointer, so it must stay alive while events can still reach the box.
  Q_ASSERT(m_viewController);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 0, 10, 0);
  layout->addWidget(m_infoLabel);
  layout->addStretch();
  layout->addWidget(m_actionLabel);
  // The whole box is the button; the labels show through it.
  m_button->setFlat(true);
  m_button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
  m_button->setCursor(Qt::PointingHandCursor);
  m_button->raise();
  // The button lies over the labels, so a screen reader meets it first.
  m_button->setAccessibleName(m_actionLabel->text());
  connect(m_button, &QPushButton::clicked, m_viewController, &DiffTextContainerViewController::deselectAll);
  connect(m_button, &QPushButton::pressed, this, &FileSelectionBannerBox::updateColours);
  connect(m_button, &QPushButton::released, this, &FileSelectionBannerBox::updateColours);
  // The first colours are set directly because updateColours() does nothing while the banner is
  // not showing.
  const bool dark = isDark();
  setColours(fillFor(dark, 0), SystemColors::color(SystemColor::label, dark),
             SystemColors::color(SystemColor::secondaryLabel, dark));
}

bool FileSelectionBannerBox::isDark() const { return platform::ui::Appearance::isDark(palette()); }

// The state is read from the cursor and mouse buttons at the moment of the call, not tracked
// across events, so a missed enter or leave is put right by the next update.
void FileSelectionBannerBox::updateColours() {
  if (!m_viewController->isShowingBanner()) return;
  const bool hovered =
      window()->isVisible() && rect().contains(mapFromGlobal(QCursor::pos())) && m_button->isEnabled();
  // The comparison is exact: with the left and right buttons held together the box shows the hover
  // shade, not the pressed one.
  const bool pressed = hovered && QApplication::mouseButtons() == Qt::LeftButton;
  const bool dark = isDark();
  const QColor label = SystemColors::color(SystemColor::label, dark);
  const QColor secondary = SystemColors::color(SystemColor::secondaryLabel, dark);
  // Under the pointer the action is what a click does: it takes the text's
  // full colour.
  if (pressed)
    setColours(fillFor(dark, 2), secondary, label);
  else if (hovered)
    setColours(fillFor(dark, 1), secondary, label);
  else
    setColours(fillFor(dark, 0), label, secondary);
}

void FileSelectionBannerBox::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() != QEvent::PaletteChange) return;
  // The appearance changed: the same state in its colours. A banner out of
  // view takes them when it next shows.
  const bool dark = isDark();
  // The plain colours go in first because updateColours() returns early for a banner that is not
  // showing, which would otherwise keep the old appearance. A showing banner then gets its hover
  // or pressed shade back. setColours() changes the labels' palettes, not this widget's, so it
  // does not bring this event back here.
  setColours(fillFor(dark, 0), SystemColors::color(SystemColor::label, dark),
             SystemColors::color(SystemColor::secondaryLabel, dark));
  updateColours();
}

// Each label's palette is copied and only WindowText, the role QLabel draws its text with, is
// replaced, so its other colours stay. The closing update() is needed because the fill is a plain
// member whose change Qt cannot notice.
void FileSelectionBannerBox::setColours(const QColor& fill, const QColor& info, const QColor& action) {
  m_fill = fill;
  QPalette infoPalette = m_infoLabel->palette();
  infoPalette.setColor(QPalette::WindowText, info);
  m_infoLabel->setPalette(infoPalette);
  QPalette actionPalette = m_actionLabel->palette();
  actionPalette.setColor(QPalette::WindowText, action);
  m_actionLabel->setPalette(actionPalette);
  update();
}

// QFrame's own painting is not called, so a frame style set on the box would not be drawn.
void FileSelectionBannerBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), m_fill);
}

void FileSelectionBannerBox::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // The button is not in the layout, so nothing else keeps it over the whole box.
  m_button->setGeometry(rect());
}

void FileSelectionBannerBox::enterEvent(QEnterEvent* event) {
  QFrame::enterEvent(event);
  updateColours();
}

void FileSelectionBannerBox::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  updateColours();
}

// QWidget's default handler ignores the wheel event, so it still travels on to the parent and the
// banner does not block scrolling.
void FileSelectionBannerBox::wheelEvent(QWheelEvent* event) {
  QFrame::wheelEvent(event);
  updateColours();
}

}  // namespace vantry
