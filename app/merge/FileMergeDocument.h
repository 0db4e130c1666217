#pragma once

#include "Keel2Core/merge/MergeToolAttributedStrings.h"
#include "Keel2Kit/compare/Keel2ViewControllerDelegate.h"
#include "Keel2Kit/model/MergeModel.h"
#include "Keel2Kit/panes/ABFilenameProvider.h"
#include "app/documents/TwoFileMerge.h"
#include "app/merge/FileMergeInput.h"
#include "app/shelf/ShelfEntry.h"
#include "platform/ui/document/Document.h"

#include <optional>

namespace vantry::app {

class FileMergeWindowController;

// The untitled document of a merge of two items of a comparison: side A on
// the left, side B on the right and as the first version of the merged
// text in the middle. It keeps no text of its own: the texts are read from
// the entries whenever the window loads, and the merged result lives in the
// window's middle pane, which is what a save writes, in B's encoding and
// line endings. A merge document opened from a file has nothing to read
// and is refused. Main thread only.
class FileMergeDocument : public platform::ui::Document,
                          public Keel2ViewControllerDelegate,
                          public ABFilenameProvider,
                          public TwoFileMerge {
  Q_OBJECT

 public:
  static inline const QString kSaveDocumentCommand = QStringLiteral("saveDocument");

  explicit FileMergeDocument(QObject* parent = nullptr);
  ~FileMergeDocument() override;

  const std::optional<ShelfEntry>& aEntry() const { return m_aEntry; }
  const std::optional<ShelfEntry>& bEntry() const { return m_bEntry; }
  // Set once, right after the window was made: the file type follows the
  // extension of B's file (A's when B is a clipping), and the window shows
  // the sides and loads the merge. The document is edited only once the
  // merged text changes.
  void setEntries(ShelfEntry aEntry, ShelfEntry bEntry);

  FileMergeWindowController* mergeWindowController() const;
  void makeWindowControllers() override;
  bool startMerge(const ShelfEntry& aEntry, const ShelfEntry& bEntry, const QString& title) override;

  // Throws DocumentError: the type reads nothing, so no file opens as it.
  void read(const QUrl& url, const QString& type) override;

  bool isMerge() const override { return true; }
  // The file names of the two sides, for the panes' lexers; the merged
  // text is coloured as B's.
  std::array<std::optional<QString>, 2> filenames() const override;

  // Remembers the file the merge stands for (B's, A's when B is a clipping)
  // as holding what the load of `input` read from it (off the main thread,
  // FileMergeInput::read), so that a save over it asks first once another
  // program changed it. Both entries must be set.
  void rememberReadInput(const FileMergeInput& input);
  // The merge its window shows and the user resolves.
  MergeModel* mergeModel() { return &m_mergeModel; }
  // The merge engine's three texts for `input`: A on the left, B on the
  // right and in the middle; nothing when the engine could not merge or the
  // calling task was cancelled. On a pool thread: the engine's report
  // waits for the main thread.
  static std::optional<MergeToolAttributedStrings> attributedStrings(const FileMergeInput& input);

  // Save: an untitled merge asks for a place first (the save panel,
  // proposing B's name), a saved one writes its file again; either asks
  // first when the file is the one the merge stands for and it changed on
  // disk since the merge read it (or since the last save). A merge whose
  // window shows its sides as binary offers no save and saves nothing.
  void saveDocument(std::function<void(bool)> done) override;
  bool canSave() const;

 protected:
  // The merged result of the window. Throws DocumentError when no merge is
  // loaded, rather than answer no bytes that a save would write as a file.
  QByteArray data(const QString& type) const override;

 private:
  std::optional<ShelfEntry> m_aEntry;
  std::optional<ShelfEntry> m_bEntry;
  MergeModel m_mergeModel;
};

}  // namespace vantry::app
