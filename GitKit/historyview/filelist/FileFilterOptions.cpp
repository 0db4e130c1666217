/*
 * Builds the filter popover's form and keeps it in step with the filter state. Clicks change the
 * state, whose changed signal runs refresh(), and that reads the state back into the checkboxes
 * and repaints the toggles. Hovering a toggle also ends in refresh(), through setHoverState(), but
 * the hovered kind is kept here and not in the filter state. The state is passed in, not owned,
 * and has to outlive the form.
 */
#include "GitKit/historyview/filelist/FileFilterOptions.h"

#include "GitKit/document/ChangeSymbols.h"
#include "GitKit/historyview/filelist/FileListFilterLook.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace vantry {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

// The button is not checkable: its look is worked out from the filter state at each paint. The
// accessible name stands in for the text it doesn't have.
FileFilterOptions::ChangeTypeButton::ChangeTypeButton(FileFilterOptions* options, ChangeType type)
    : QAbstractButton(options), m_options(options), m_type(type) {
  setAccessibleName(FileListFilterLook::accessibilityLabel(type));
  setCursor(Qt::ArrowCursor);
  setFixedWidth(kWidth);
  connect(this, &QAbstractButton::clicked, this, [this] { m_options->state()->toggleChangeType(m_type); });
}

QSize FileFilterOptions::ChangeTypeButton::sizeHint() const { return {kWidth, 30}; }

void FileFilterOptions::ChangeTypeButton::paintEvent(QPaintEvent*) {
  const FileListFilterLook::ButtonLook look =
      FileListFilterLook::buttonLook(*m_options->state(), m_type, m_options->hoverState());
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (look.hoverFill > 0) {
    QColor fill = SystemColors::color(SystemColor::label);
    // A hoverFill of 1 gives an alpha of 0.1.
    fill.setAlphaF(float(0.1 * look.hoverFill));
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 6, 5);
    painter.fillPath(background, fill);
  }
  // Set after the background is filled, so that a faded symbol leaves the hover fill as it is.
  painter.setOpacity(look.opacity);
  const double side = 20;
  // In a button of 36 by 30 the symbol starts at 8, 5.
  const QRectF symbol(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
  platform::ui::Icons::drawTinted(painter, symbol, ChangeSymbols::icon(look.symbol), look.color);
}

void FileFilterOptions::ChangeTypeButton::enterEvent(QEnterEvent*) { m_options->setHoverState(m_type); }

void FileFilterOptions::ChangeTypeButton::leaveEvent(QEvent*) {
  // Entering a neighbour may already have put its kind here; clearing without this check would
  // then lose the neighbour's caption and highlight.
  if (m_options->hoverState() == m_type) m_options->setHoverState(std::nullopt);
}

FileFilterOptions::FileFilterOptions(FileListFilterState* state, QWidget* parent)
    : QWidget(parent), m_state(state) {
  // The popover keeps the arrow cursor over its form.
  setCursor(Qt::ArrowCursor);
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(6);

  m_all = new QCheckBox(platform::ui::L("file-filter.all", "All"), this);
  connect(m_all, &QCheckBox::clicked, this, [this] { FileListFilterLook::clickAll(*m_state); });
  layout->addWidget(m_all);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_extensionList = new QWidget(scroll);
  m_extensionLayout = new QVBoxLayout(m_extensionList);
  m_extensionLayout->setContentsMargins(0, 8, 0, 8);
  m_extensionLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  scroll->setWidget(m_extensionList);
  auto* above = new QFrame(this);
  above->setFrameShape(QFrame::HLine);
  auto* below = new QFrame(this);
  below->setFrameShape(QFrame::HLine);
  layout->addWidget(above);
  layout->addWidget(scroll, 1);
  layout->addWidget(below);

  m_caption = new QLabel(this);
  m_caption->setAlignment(Qt::AlignCenter);
  QFont small = m_caption->font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  m_caption->setFont(small);
  m_caption->setContentsMargins(0, 4, 0, 2);
  layout->addWidget(m_caption);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  row->addStretch();
  for (const ChangeType type : FileListFilterState::allChangeTypes()) {
    auto* button = new ChangeTypeButton(this, type);
    m_buttons.push_back(button);
    row->addWidget(button);
  }
  row->addStretch();
  layout->addLayout(row);

  connect(m_state, &FileListFilterState::changed, this, &FileFilterOptions::refresh);
  // The signal only reports later changes, so the first fill is done by hand; it also creates the
  // extension checkboxes.
  refresh();
}

void FileFilterOptions::setHoverState(std::optional<ChangeType> type) {
  m_hoverState = type;
  refresh();
}

void FileFilterOptions::rebuildExtensions() {
  // Deleted later because a rebuild can be reached from the click of one of these very boxes,
  // which must still exist when its signal returns.
  for (QCheckBox* box : m_extensions) box->deleteLater();
  m_extensions.clear();
  m_extensionNames.clear();
  for (const auto& selection : m_state->extensionSelections()) {
    auto* box = new QCheckBox(FileListFilterLook::extensionTitle(selection.name), m_extensionList);
    if (FileListFilterLook::extensionTitleIsSecondary(selection.name)) {
      QPalette palette = box->palette();
      palette.setColor(QPalette::WindowText, SystemColors::color(SystemColor::secondaryLabel));
      box->setPalette(palette);
    }
    // clicked comes from user clicks and not from setChecked(), so refresh() can tick boxes
    // without writing back to the state. The handler keeps its own copy of the name, as it runs
    // long after this loop.
    connect(box, &QCheckBox::clicked, this,
            [this, name = selection.name](bool checked) { m_state->setExtensionSelected(name, checked); });
    m_extensionLayout->addWidget(box);
    m_extensions.push_back(box);
    m_extensionNames.push_back(selection.name);
  }
}

void FileFilterOptions::refresh() {
  const auto selections = m_state->extensionSelections();
  std::vector<QString> names;
  for (const auto& selection : selections) names.push_back(selection.name);
  // Boxes are kept while the names and their order stay the same, so ticking one doesn't replace
  // the list under the pointer. From here on box i belongs to selection i, which the next loop
  // relies on.
  if (names != m_extensionNames) rebuildExtensions();
  for (size_t i = 0; i < selections.size(); ++i) m_extensions[i]->setChecked(selections[i].isSelected);
  switch (FileListFilterLook::allState(*m_state)) {
    case FileListFilterLook::AllState::off:
      m_all->setCheckState(Qt::Unchecked);
      break;
    case FileListFilterLook::AllState::mixed:
      m_all->setCheckState(Qt::PartiallyChecked);
      break;
    case FileListFilterLook::AllState::on:
      m_all->setCheckState(Qt::Checked);
      break;
  }
  m_caption->setText(FileListFilterLook::caption(m_hoverState));
  QPalette palette = m_caption->palette();
  palette.setColor(QPalette::WindowText, SystemColors::color(SystemColor::secondaryLabel));
  m_caption->setPalette(palette);
  // The toggles hold no look of their own, so a repaint is enough for them.
  for (ChangeTypeButton* button : m_buttons) button->update();
}

}  // namespace vantry
