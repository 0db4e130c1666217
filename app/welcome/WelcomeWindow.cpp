/*
 * Builds a frameless start window, with two start actions on the left and the recent documents on
 * the right, and passes requests to open something on to the document controller. Document URLs go
 * from the controller into the recent documents model, whose change signal rebuilds the rows; a
 * row the user picks is written back to the model, which then signals the window to mark it.
 * Signal blockers keep that circle from feeding itself. Rows and documents share one order, so a
 * row number serves as an index into the model. Dropped and pasted data both end in one
 * replaceable opener.
 */
#include "app/welcome/WelcomeWindow.h"

#include "app/comparison/sidebar/ShelfEntryIcon.h"
#include "app/documents/DocumentController.h"
#include "app/shelf/ShelfEntry.h"
#include "app/welcome/RecentDocumentDelegate.h"
#include "app/welcome/WelcomeHoverButton.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/Icons.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/FocusFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace vantry::app {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

constexpr int kIconSize = 128;
constexpr int kListWidth = 300;

// Starts from a copy of the application's font, so the family follows the user's setting and only
// size and weight are set here.
QFont systemFont(int pointSize, QFont::Weight weight) {
  QFont font = QApplication::font();
  font.setPointSize(pointSize);
  font.setWeight(weight);
  return font;
}

// The window's own close button: a filled circle with a cross cut out of
// it, in the tertiary label colour, a little darker under the pointer.
class CloseButton : public QAbstractButton {
 public:
  explicit CloseButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(kSize, kSize);
    // Makes Qt repaint the button when the pointer enters or leaves. paintEvent reads
    // underMouse(), so without this the circle could keep its old colour.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = platform::ui::Appearance::isDark(palette());
    const QColor circle =
        SystemColors::color(underMouse() ? SystemColor::secondaryLabel : SystemColor::tertiaryLabel, dark);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    QPen cross(SystemColors::color(SystemColor::textBackground, dark), 1.6);
    cross.setCapStyle(Qt::RoundCap);
    painter.setPen(cross);
    // In the 14 by 14 button the inset of 4.5 leaves a square from 4.5 to 9.5, so both strokes
    // cross at the centre, (7, 7). A change of kSize needs a new inset to keep the proportions.
    const QRectF arm = QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5);
    painter.drawLine(arm.topLeft(), arm.bottomRight());
    painter.drawLine(arm.topRight(), arm.bottomLeft());
  }

 private:
  static constexpr int kSize = 14;
};

}  // namespace

WelcomeWindow::WelcomeWindow(DocumentController& documents, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_documents(documents) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(L("welcome.window-title", "Welcome to Vantry"));
  setObjectName(QStringLiteral("WelcomeWindow"));
  setAcceptDrops(true);
  resize(800, 460);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // With a stretch of 1 this view takes the width the fixed list leaves over: 500 of the first
  // 800.
  layout->addWidget(makeWelcomeView(), 1);
  layout->addWidget(makeRecentList());

  // Created after the two panes and placed by hand, the button lies above the welcome view and
  // takes no room in the layout.
  auto* close = new CloseButton(this);
  close->setObjectName(QStringLiteral("WelcomeCloseButton"));
  close->setAccessibleName(L("welcome.close-window", "Close window"));
  close->move(9, 11);
  connect(close, &QAbstractButton::clicked, this, &QWidget::close);

  // These connections come before the first load at the end of the constructor, so that its result
  // finds the window listening. They also need m_list and m_listStack, which makeRecentList() has
  // set by now.
  connect(&m_recentDocuments, &RecentDocuments::recentDocumentsChanged, this,
          &WelcomeWindow::showRecentDocuments);
  connect(&m_recentDocuments, &RecentDocuments::selectedChanged, this, &WelcomeWindow::showSelection);
  connect(&m_documents, &platform::ui::DocumentController::recentDocumentsChanged, this,
          &WelcomeWindow::reloadRecentDocuments);
  // Reading the list again after a clearing lets the controller tidy what
  // the cleared items left behind.
  connect(&m_documents, &platform::ui::DocumentController::recentDocumentsCleared, this,
          &WelcomeWindow::reloadRecentDocuments);
  reloadRecentDocuments();
}

QString WelcomeWindow::versionString(const QString& prefix) {
  const QString version = QApplication::applicationVersion();
  return version.isEmpty() ? QString() : prefix + version;
}

// The label colour is painted into the returned pixmap and does not follow a later palette change,
// so changeEvent() has to ask for a new one.
QPixmap WelcomeWindow::applicationIcon() const {
  const QPixmap icon = QApplication::windowIcon().pixmap(kIconSize, kIconSize);
  const bool dark = platform::ui::Appearance::isDark(palette());
  return platform::ui::Icons::tinted(icon, SystemColors::color(SystemColor::label, dark));
}

QWidget* WelcomeWindow::makeWelcomeView() {
  auto* view = new QWidget;
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(64, 0, 64, 20);
  column->setSpacing(6);
  column->addStretch(1);

  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("WelcomeApplicationIcon"));
  icon->setPixmap(applicationIcon());
  icon->setFixedSize(kIconSize, kIconSize);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* name = new QLabel(L("welcome.application-name", "Vantry"));
  name->setFont(systemFont(36, QFont::DemiBold));
  column->addWidget(name, 0, Qt::AlignHCenter);
  column->addSpacing(3);
  auto* version = new WelcomeHoverButton(versionString(), QString(), WelcomeHoverButton::Style::secondary);
  version->setObjectName(QStringLiteral("WelcomeVersionButton"));
  version->setFont(systemFont(13, QFont::Light));
  column->addWidget(version, 0, Qt::AlignHCenter);
  column->addStretch(1);

  auto* actions = new QVBoxLayout;
  actions->setSpacing(14);
  auto* openRepository = new WelcomeHoverButton(L("welcome.open-repository", "Open a Repository\u2026"),
                                                QStringLiteral("folder"), WelcomeHoverButton::Style::primary);
  auto* compareFiles =
      new WelcomeHoverButton(L("welcome.compare-files", "Compare Files\u2026"),
                             QStringLiteral("rectangle.split.2x1"), WelcomeHoverButton::Style::primary);
  for (WelcomeHoverButton* button :
       std::initializer_list<WelcomeHoverButton*>{openRepository, compareFiles}) {
    button->setFont(systemFont(15, QFont::Normal));
    actions->addWidget(button, 0, Qt::AlignLeft);
  }
  connect(openRepository, &QAbstractButton::clicked, &m_documents,
          &DocumentController::openDocumentWithPanel);
  connect(compareFiles, &QAbstractButton::clicked, &m_documents, &DocumentController::newDocument);
  // The actions are left-aligned among themselves, so that their symbols line up, while the equal
  // stretches on both sides centre the block as a whole.
  auto* centred = new QHBoxLayout;
  centred->addStretch(1);
  centred->addLayout(actions);
  centred->addStretch(1);
  column->addLayout(centred);
  column->addStretch(1);
  // 300 for the content and 64 for each margin make 428. With the list's 300 beside it the window
  // needs 728, which its first width of 800 covers.
  view->setMinimumWidth(300 + 2 * 64);
  return view;
}

QWidget* WelcomeWindow::makeRecentList() {
  auto* sidebar = new QWidget;
  sidebar->setFixedWidth(kListWidth);
  sidebar->setAutoFillBackground(true);
  sidebar->setBackgroundRole(QPalette::AlternateBase);
  auto* sidebarLayout = new QVBoxLayout(sidebar);
  sidebarLayout->setContentsMargins(0, 12, 0, 12);
  m_listStack = new QStackedWidget;
  sidebarLayout->addWidget(m_listStack);

  auto* placeholder = new QLabel(L("welcome.no-recent-files", "No Recent Files"));
  placeholder->setObjectName(QStringLiteral("WelcomeNoRecentFiles"));
  placeholder->setAlignment(Qt::AlignCenter);
  placeholder->setForegroundRole(QPalette::PlaceholderText);
  // The order of the pages matters: showRecentDocuments() picks the placeholder as page 0 and the
  // list as page 1.
  m_listStack->addWidget(placeholder);

  m_list = new QListWidget;
  m_list->setObjectName(QStringLiteral("WelcomeRecentList"));
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->viewport()->setAutoFillBackground(false);
  m_list->setAutoFillBackground(false);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_list->setItemDelegate(new RecentDocumentDelegate(m_recentDocuments, m_list));
  // With no row chosen yet, the rows themselves show nothing of the focus.
  platform::ui::FocusFrame::attach(m_list);
  m_listStack->addWidget(m_list);

  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    const QList<RecentDocument>& documents = m_recentDocuments.recentDocuments();
    // The list reports row -1 when no row is current, and the range check drops it, so losing the
    // current row does not clear the model's selection.
    if (row >= 0 && row < documents.size()) m_recentDocuments.setSelected(documents[row].id());
  });
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    const int row = m_list->row(item);
    const QList<RecentDocument>& documents = m_recentDocuments.recentDocuments();
    if (row >= 0 && row < documents.size()) open(documents[row]);
  });
  return sidebar;
}

void WelcomeWindow::reloadRecentDocuments() { m_recentDocuments.load(m_documents.recentDocumentUrls()); }

void WelcomeWindow::showRecentDocuments() {
  // Keeps row changes made during the rebuild from reaching the currentRowChanged handler, which
  // would store a selection while rows and documents do not match. Only the widget's own signals
  // are held back; its model is another object, so the view still follows the new items.
  const QSignalBlocker blocker(m_list);
  m_list->clear();
  const QFileIconProvider icons;
  for (const RecentDocument& document : m_recentDocuments.recentDocuments()) {
    const QFileInfo info(document.url.toLocalFile());
    auto* item = new QListWidgetItem(m_list);
    // The file name is empty for a URL that is no local file and for a path ending in a slash,
    // such as /home/me/project/. The row then shows the whole URL instead of a blank.
    item->setText(info.fileName().isEmpty() ? document.url.toDisplayString() : info.fileName());
    item->setData(RecentDocumentDelegate::kFolderRole, abbreviatingWithTilde(info.absolutePath()));
    // A saved comparison shows the plain text icon: no desktop knows its type.
    // A file that has gone since gets no icon of its own: it keeps the plain
    // file icon.
    QIcon icon = document.shelfData ? shelfEntryIcon(ShelfEntry::clipping(QString())) : icons.icon(info);
    if (icon.isNull()) icon = icons.icon(QAbstractFileIconProvider::File);
    item->setIcon(icon);
    item->setToolTip(document.url.toLocalFile());
  }
  m_listStack->setCurrentIndex(m_recentDocuments.recentDocuments().isEmpty() ? 0 : 1);
  // Clearing the list dropped its current row, so the model's selection has to be marked anew. The
  // blocker inside showSelection() restores the blocked state it found, so signals stay held until
  // this method returns.
  showSelection();
}

void WelcomeWindow::showSelection() {
  const QSignalBlocker blocker(m_list);
  const QList<RecentDocument>& documents = m_recentDocuments.recentDocuments();
  // Stays -1 when the selected id matches no document, for instance because the item has left the
  // list. The list then shows neither a current nor a selected row.
  int row = -1;
  for (int i = 0; i < documents.size(); ++i)
    if (m_recentDocuments.selected() == documents[i].id()) row = i;
  m_list->setCurrentRow(row);
  if (row < 0) m_list->clearSelection();
}

void WelcomeWindow::openSelected() {
  if (const std::optional<RecentDocument> document = m_recentDocuments.selectedDocument()) open(*document);
}

void WelcomeWindow::open(const RecentDocument& document) {
  // The callback ignores the outcome: this window itself does nothing with the opened document or
  // with an error.
  m_documents.openDocument(
      document.url, true,
      [](platform::ui::Document*, bool, const std::optional<platform::ui::DocumentError>&) {});
}

void WelcomeWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) openSelected();
  if (event->matches(QKeySequence::Paste)) {
    if (const QMimeData* pasted = QGuiApplication::clipboard()->mimeData()) openPasteboard(*pasted);
  }
  // The key is accepted whether or not it did something, and the base class is not called, so no
  // key travels on from here to a parent widget.
  event->accept();
}

bool WelcomeWindow::acceptsPasteboard(const QMimeData& offered) {
  // A link to a web page does not count as a file, yet it is still accepted when the same data
  // carries plain text.
  const bool hasFile = std::ranges::any_of(offered.urls(), [](const QUrl& url) { return url.isLocalFile(); });
  return hasFile || offered.hasFormat(QStringLiteral("text/plain"));
}

bool WelcomeWindow::openPasteboard(const QMimeData& offered) {
  // The checks run from left to right: the format first, then whether an opener has been set,
  // since calling an empty std::function throws. The opener's own answer comes last and decides.
  return acceptsPasteboard(offered) && m_openPasteboard && m_openPasteboard(offered);
}

void WelcomeWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData() && acceptsPasteboard(*event->mimeData())) event->acceptProposedAction();
}

void WelcomeWindow::dropEvent(QDropEvent* event) {
  if (event->mimeData() && openPasteboard(*event->mimeData())) {
    // Accepted only after the opener has taken the data, so that the source of the drag learns the
    // real outcome. dragEnterEvent() has looked at the formats alone.
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void WelcomeWindow::mousePressEvent(QMouseEvent* event) {
  // Forgets the offset of an earlier drag, so that a press with another button, or a move the
  // platform carries out, cannot let mouseMoveEvent() continue the old one.
  m_dragOffset.reset();
  if (event->button() == Qt::LeftButton) {
    activateWindow();
    raise();
    // Wayland lets only the compositor move a window; where the platform
    // has no move of its own, the window follows the pointer itself.
    QWindow* window = windowHandle();
    if (!window || !window->startSystemMove())
      m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
  }
  QWidget::mousePressEvent(event);
}

void WelcomeWindow::mouseMoveEvent(QMouseEvent* event) {
  if (m_dragOffset && (event->buttons() & Qt::LeftButton))
    move(event->globalPosition().toPoint() - *m_dragOffset);
  QWidget::mouseMoveEvent(event);
}

void WelcomeWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool dark = platform::ui::Appearance::isDark(palette());
  painter.fillRect(
      rect(), SystemColors::color(dark ? SystemColor::windowBackground : SystemColor::textBackground, dark));
}

void WelcomeWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) {
    // Found by the object name that makeWelcomeView() gives the label, so the two strings must
    // stay equal. Before the label exists the search yields null and nothing happens.
    if (auto* icon = findChild<QLabel*>(QStringLiteral("WelcomeApplicationIcon")))
      icon->setPixmap(applicationIcon());
  }
  QWidget::changeEvent(event);
}

}  // namespace vantry::app
