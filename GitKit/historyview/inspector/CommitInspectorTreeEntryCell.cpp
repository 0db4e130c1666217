/*
 * Lays out an icon label and a name label, and fills them from the tree entry the cell currently
 * holds. The name and indentation are set at once, while icon names are looked up on a shared
 * queue and the icon itself is drawn back on the main thread. Each load first cancels the one
 * before it, and a generation number lets a late result be recognised and dropped. Moving to a
 * window repeats the indentation and the icon load, because both depend on the cell's ancestors.
 */
#include "GitKit/historyview/inspector/CommitInspectorTreeEntryCell.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/FileIconImage.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/historyview/inspector/CITreeEntryItem.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"
#include "Utilities/CancellableBlockOperation.h"
#include "platform/OperationQueue.h"
#include "platform/ui/appearance/Icons.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>

namespace vantry {

namespace {

constexpr int kIconSize = 16;

// The file of `relativePath` in the working copy at `root`; empty when the
// path would lead out of it.
QString workingCopyPath(const QString& root, const QString& relativePath) {
  const QString cleanRoot = QDir::cleanPath(root);
  const QString path = QDir::cleanPath(cleanRoot + QLatin1Char('/') + relativePath);
  // The slash after the root is part of the test: with root `/a/repo`, the path `../repo2/x`
  // cleans to `/a/repo2/x`, which a bare prefix test would accept.
  return path.startsWith(cleanRoot + QLatin1Char('/')) ? path : QString();
}

}  // namespace

CommitInspectorTreeEntryCell::CommitInspectorTreeEntryCell(QWidget* parent)
    : CommitInspectorCell(parent), m_stackView(new QHBoxLayout(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  m_stackView->setContentsMargins(kIndentation, 1, 0, 1);
  auto* image = new QLabel(this);
  image->setFixedSize(kIconSize, kIconSize);
  m_stackView->addWidget(image);
  auto* label = new QLabel(this);
  label->setTextFormat(Qt::PlainText);
  m_stackView->addWidget(label, 1);
  setImageView(image);
  setTextField(label);
}

CommitInspectorTreeEntryCell::~CommitInspectorTreeEntryCell() {
  if (m_operation) m_operation->cancel();
}

platform::OperationQueue& CommitInspectorTreeEntryCell::iconQueue() {
  // Allocated once and never deleted, so it outlasts every cell and is not torn down at exit.
  static platform::OperationQueue* queue = new platform::OperationQueue;
  return *queue;
}

void CommitInspectorTreeEntryCell::updateCell() {
  const auto* entry = dynamic_cast<const CITreeEntryItem*>(item().get());
  if (!entry) return;
  updateIndentation();
  textField()->setText(entry->treeEntry().name());
  loadIcon();
}

void CommitInspectorTreeEntryCell::didMoveToWindow() {
  updateIndentation();
  loadIcon();
}

void CommitInspectorTreeEntryCell::updateIndentation() {
  CommitInspectorOutlineView* outline = nullptr;
  for (QWidget* ancestor = parentWidget(); ancestor && !outline; ancestor = ancestor->parentWidget())
    outline = dynamic_cast<CommitInspectorOutlineView*>(ancestor);
  if (!outline || !item()) return;
  const int row = outline->rowForItem(CommitInspectorOutlineItem(item()));
  // An item without a row keeps the margins it has.
  if (row < 0) return;
  // An entry at level 2 gets a left margin of 15 + 10 * 2 = 35.
  m_stackView->setContentsMargins(kIndentation + kIndentationPerLevel * outline->levelForRow(row), 1, 0, 1);
}

void CommitInspectorTreeEntryCell::loadIcon() {
  // Clearing and cancelling come before the early returns, so a cell that cannot load an icon
  // shows none and does not report a load.
  imageView()->clear();
  if (m_operation) m_operation->cancel();
  m_operation.reset();
  const auto* entry = dynamic_cast<const CITreeEntryItem*>(item().get());
  if (!entry || !window()) return;
  const std::shared_ptr<RepositoryController> controller = repositoryController(this);
  const auto document =
      controller ? std::dynamic_pointer_cast<RepositoryDocument>(controller->delegate()) : nullptr;
  if (!document || !document->fileUrl().isLocalFile()) return;
  const QString path = workingCopyPath(document->fileUrl().toLocalFile(), entry->treeEntry().path());
  if (path.isEmpty()) return;

  // Raised only when a load really starts; the early returns above rely on the cancellation alone.
  const quint64 generation = ++m_iconGeneration;
  m_operation = addCancellable(iconQueue(), [self = QPointer<CommitInspectorTreeEntryCell>(this), path,
                                             generation](const CancelSwitch& cancel) {
    const QStringList names = FileIconImage::iconNames(path, {QStringLiteral("application-octet-stream")});
    // Icons are made and shown on the main thread; a load superseded
    // meanwhile shows nothing.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, names, generation, cancel] {
          if (!self || cancel.shouldCancel() || self->m_iconGeneration != generation) return;
          const auto [icon, name] = platform::ui::Icons::themeIcon(names);
          self->imageView()->setPixmap(icon.pixmap(QSize(kIconSize, kIconSize), self->devicePixelRatioF()));
          self->imageView()->setProperty("iconName", name);
          // Runs after the checks above, or an old load would drop the operation of a newer one.
          // Queued delivery means `m_operation` has been assigned by now.
          self->m_operation.reset();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace vantry
