#pragma once

#include "Keel2Core/merge/MergeToolAttributedStrings.h"
#include "Keel2Kit/documents/MergeToolWindowController.h"
#include "app/merge/FileMergeInput.h"
#include "app/shelf/ShelfTransfer.h"
#include "platform/BackgroundLoad.h"
#include "platform/ui/document/WindowController.h"

#include <QSize>

#include <array>
#include <optional>

class QLabel;

namespace vantry {
class ChangeSummaryToolbarItem;
class MergeToolToolbarController;
class MergeToolWindow;
}  // namespace vantry

namespace vantry::app {

class ComparisonPathControl;
class FileMergeDocument;

// The window of a two-file merge: the compare view's three panes (side A,
// the merged result, side B) under the merge toolbar, with a heading above
// each outer pane that says where its side comes from: the file's path, a
// text symbol and "Text Clipping", or the file's icon and "Temporary Item".
// It loads the merge of its document's sides off the main thread; a newer
// load cancels the one in progress, whose engine stops and whose result is
// never shown. Once loaded,
// the merged result is written in side B's encoding and line endings.
// Main thread only.
class FileMergeWindowController : public platform::ui::WindowController, public MergeToolWindowController {
  Q_OBJECT

 public:
  static constexpr QSize kContentSize{1000, 600};
  static constexpr int kCascadeOffset = 22;  // px, right and down from the frontmost comparison
  static inline const QString kToolbarIdentifier = QStringLiteral("FileMergeToolbar");

  // What one side's heading holds, left to right.
  struct Heading {
    ComparisonPathControl* pathControl = nullptr;
    QLabel* textImage = nullptr;       // a clipping's symbol
    QLabel* temporaryImage = nullptr;  // a temporary file's icon
    QLabel* textLabel = nullptr;       // "Text Clipping"
    QLabel* temporaryLabel = nullptr;  // "Temporary Item"
  };

  explicit FileMergeWindowController(FileMergeDocument* document);
  ~FileMergeWindowController() override;

  MergeToolWindow* mergeToolWindow() const;
  FileMergeDocument* fileMergeDocument() const { return m_document; }
  MergeToolToolbarController* toolbarController() const { return m_toolbarController; }
  ChangeSummaryToolbarItem* changeSummary() const { return m_changeSummary; }
  const Heading& heading(ComparisonSide side) const { return m_headings[index(side)]; }

  Keel2ViewController* keel2ViewController() const override;
  Encoding outputEncoding() const override { return m_outputEncoding; }
  void setOutputEncoding(Encoding encoding) override { m_outputEncoding = std::move(encoding); }
  bool isCRLF() const override { return m_isCRLF; }

  // The window's title while the merge is untitled; once saved, the title
  // is the saved file's name. Either carries the unsaved-changes mark.
  void setUntitledTitle(const QString& title);

  // Shows the document's sides in the headings and loads their merge;
  // nothing until both sides are set.
  void updateHeader();
  // Supersedes the load in progress and starts a new one, unless the two
  // sides are one entry. A side that gives no text refuses the merge: the
  // user is told why and the panes stay as they were.
  void reload();

  bool isLoading() const { return m_load.isRunning(); }
  // Why the last load refused the merge; none once a load started.
  const std::optional<FileMergeError>& refusal() const { return m_refusal; }
  // Whether the last load found a side that is no text: the window then
  // shows the pair as binary, with nothing to choose and nothing to save.
  bool showsBinary() const { return m_showsBinary; }
  // The numbered changes of the last loaded merge.
  int changeCount() const { return m_changeCount; }

 Q_SIGNALS:
  // A load ended: its merge is in the panes, or it was refused or gave none.
  void loadDidFinish();

 private:
  static std::size_t index(ComparisonSide side) { return side == ComparisonSide::a ? 0 : 1; }
  void makeToolbar();
  void makeHeadings();
  void setTextSymbols(bool dark);
  void showSide(Heading& heading, const ShelfEntry& entry);
  void load(const FileMergeInput& input);
  void finishLoad(const std::optional<MergeToolAttributedStrings>& texts, const MergedResultFormat& format);
  void refuse(const FileMergeError& error);
  void showBinary();
  void settle();
  void synchronizeWindowTitle();

  FileMergeDocument* m_document;
  QString m_untitledTitle;
  MergeToolToolbarController* m_toolbarController = nullptr;
  ChangeSummaryToolbarItem* m_changeSummary = nullptr;
  std::array<Heading, 2> m_headings;
  Encoding m_outputEncoding = Encoding::utf8();
  bool m_isCRLF = false;
  int m_changeCount = 0;
  QMetaObject::Connection m_editConnection;
  std::optional<FileMergeError> m_refusal;
  bool m_showsBinary = false;
  // The sides' read, then their merge: one at a time.
  platform::BackgroundLoad m_load;
};

}  // namespace vantry::app
