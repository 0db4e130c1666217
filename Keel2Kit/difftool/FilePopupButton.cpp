/*
 * Shows changed files in a combo box whose closed field and popup rows are painted by hand, as a
 * combo box entry has only one text colour. setItems keeps m_items and the rows in step, so one
 * row number indexes both; the delegate and selectedItem rely on that. Both painting paths let the
 * style draw the background without text or icon, then add the icon and call drawTitle, which
 * takes its pieces from visibleRuns.
 */
#include "Keel2Kit/difftool/FilePopupButton.h"

#include "Keel2Kit/difftool/DiffToolWindowController.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/commands/Modifiers.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace vantry {

namespace {

constexpr int kIconGap = 4;  // px between an icon and its title

// The popup's rows: icon, then the two-tone title.
class FileRowDelegate : public QStyledItemDelegate {
 public:
  FileRowDelegate(const FilePopupButton* popup, QObject* parent)
      : QStyledItemDelegate(parent), m_popup(popup) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const std::vector<FileMenuItem>& items = m_popup->items();
    // A row without an item behind it falls back to the standard painting instead of reading past
    // the end.
    if (index.row() < 0 || std::size_t(index.row()) >= items.size()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // With text and icon emptied the style draws just the background and selection; otherwise its
    // own one-colour title would show beneath the painted one.
    background.text.clear();
    background.icon = QIcon();
    option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    const FileMenuItem& item = items[std::size_t(index.row())];
    const QRect area = option.rect.adjusted(4, 0, -4, 0);
    const QRect icon(area.left(), area.center().y() - FileMenuItem::kIconSize.height() / 2,
                     FileMenuItem::kIconSize.width(), FileMenuItem::kIconSize.height());
    item.icon().paint(painter, icon);
    painter->setFont(option.font);
    FilePopupButton::drawTitle(*painter, area.adjusted(icon.width() + kIconGap, 0, 0, 0), item,
                               option.state & QStyle::State_Selected);
  }

 private:
  const FilePopupButton* m_popup;
};

}  // namespace

FilePopupButton::FilePopupButton(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("FilePopupButton"));
  setAccessibleName(QStringLiteral("FilePopupButton"));
  setSizeAdjustPolicy(QComboBox::AdjustToContents);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setIconSize(FileMenuItem::kIconSize);
  // The delegate is a child of this button, so the pointer it keeps to the button stays valid as
  // long as it is used.
  setItemDelegate(new FileRowDelegate(this, this));
}

void FilePopupButton::setItems(std::vector<FileMenuItem> items) {
  // Clearing, adding and deselecting rows would each be able to emit currentIndexChanged;
  // listeners must not take a refill for a choice.
  const QSignalBlocker quiet(this);
  clear();
  // Stored before any row is added, so that a new row never exists without its item.
  m_items = std::move(items);
  // The plain title is not what gets painted, but the combo box still uses it for its size hint
  // and for finding rows by typing.
  for (const FileMenuItem& item : m_items) addItem(item.icon(), item.title(), item.relativePath());
  // Adding to an empty combo box selects the first row, so the selection has to be removed again.
  setCurrentIndex(-1);
  updateGeometry();
}

const FileMenuItem* FilePopupButton::selectedItem() const {
  const int index = currentIndex();
  if (index < 0 || std::size_t(index) >= m_items.size()) return nullptr;
  return &m_items[std::size_t(index)];
}

void FilePopupButton::selectRelativePath(const QString& relativePath) {
  const auto found = std::ranges::find_if(
      m_items, [&](const FileMenuItem& item) { return item.relativePath() == relativePath; });
  // A selection made by code stays silent. An unknown path gives -1, which leaves the closed field
  // without a title.
  const QSignalBlocker quiet(this);
  setCurrentIndex(found == m_items.end() ? -1 : int(found - m_items.begin()));
}

void FilePopupButton::setSingleMode(bool single) {
  m_singleMode = single;
  update();
}

void FilePopupButton::showPopup() {
  if (m_singleMode) {
    // One entry offers no choice: the window's sidebar lists every file.
    platform::ui::CommandRouter::shared().send(
        {DiffToolWindowController::kShowInfoCommand, {}, platform::ui::currentModifiers()}, this);
    return;
  }
  QComboBox::showPopup();
}

// Font metrics elide the whole title first, and the cut is then mapped back onto the coloured
// runs. Measuring the runs one by one could not tell where the head of the joined title has to
// end.
std::vector<FileMenuItem::Run> FilePopupButton::visibleRuns(const FileMenuItem& item,
                                                            const QFontMetrics& metrics, int width) {
  const std::vector<FileMenuItem::Run> runs = item.titleRuns();
  const QString full = item.title();
  const QString shown = metrics.elidedText(full, Qt::ElideLeft, width);
  if (shown == full) return runs;
  // What the cut leaves of each run; the ellipsis takes the colour of the
  // first run it leaves something of.
  const qsizetype dropped = full.size() - (shown.size() - 1);
  std::vector<FileMenuItem::Run> visible;
  qsizetype offset = 0;
  for (const FileMenuItem::Run& run : runs) {
    const qsizetype end = offset + run.text.size();
    if (dropped < end)
      visible.push_back({run.text.mid(std::max<qsizetype>(dropped - offset, 0)), run.colour});
    offset = end;
  }
  // When the width leaves no character of any run, an empty run is added to carry the ellipsis.
  if (visible.empty() && !runs.empty()) visible.push_back({QString(), runs.back().colour});
  if (!visible.empty()) visible.front().text.prepend(QChar(0x2026));
  return visible;
}

void FilePopupButton::drawTitle(QPainter& painter, const QRect& rect, const FileMenuItem& item,
                                bool highlighted) {
  // The metrics come from the painter's current font, so callers must set the font before this
  // call or the cut will not match the drawn text.
  const QFontMetrics metrics = painter.fontMetrics();
  int x = rect.left();
  for (const FileMenuItem::Run& run : visibleRuns(item, metrics, rect.width())) {
    QColor colour = highlighted ? QPalette().color(QPalette::HighlightedText)
                                : platform::ui::SystemColors::color(run.colour);
    // On a selection both parts use the highlighted text colour, so the folder part is set apart
    // by transparency instead.
    if (highlighted && run.colour != platform::ui::SystemColor::label) colour.setAlphaF(0.75);
    painter.setPen(colour);
    // QRect::right() is the last pixel inside, hence the + 1: from 10 to 109 with x at 40, 70 px
    // remain.
    painter.drawText(QRect(x, rect.top(), rect.right() - x + 1, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, run.text);
    x += metrics.horizontalAdvance(run.text);
  }
}

void FilePopupButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  if (m_singleMode) option.subControls &= ~QStyle::SC_ComboBoxArrow;
  const FileMenuItem* item = selectedItem();
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (!item) return;
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  const QRect icon(field.left(), field.center().y() - FileMenuItem::kIconSize.height() / 2,
                   FileMenuItem::kIconSize.width(), FileMenuItem::kIconSize.height());
  item->icon().paint(&painter, icon);
  painter.setFont(font());
  drawTitle(painter, field.adjusted(icon.width() + kIconGap, 0, 0, 0), *item, false);
}

}  // namespace vantry
