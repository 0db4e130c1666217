#pragma once

#include "Keel2Core/merge/MergeToolAttributedStrings.h"
#include "Keel2Kit/documents/MergedResultEncoder.h"
#include "Keel2Kit/model/MergedResult.h"
#include "Utilities/Encoding.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace vantry {

class Keel2ViewController;
class MergeSplitViewController;

// What the two merge windows (the git mergetool window and the two-file
// merge window) share: their compare view, the merged file's encoding and
// line endings, and the merged result as the bytes to write. Main thread
// only.
class MergeToolWindowController {
 public:
  virtual ~MergeToolWindowController() = default;

  virtual Keel2ViewController* keel2ViewController() const = 0;
  virtual Encoding outputEncoding() const = 0;
  virtual void setOutputEncoding(Encoding encoding) = 0;
  virtual bool isCRLF() const = 0;
  virtual bool isGitMergeTool() const { return false; }

  // The compare view's split view; none when a link is missing.
  MergeSplitViewController* mergeSplitViewController() const;
  // How the loaded merge's files end and write a conflict; taken from its
  // texts when they are shown.
  void setMergeFileFacts(MergeFileFacts facts) { m_fileFacts = std::move(facts); }
  const MergeFileFacts& mergeFileFacts() const { return m_fileFacts; }
  static MergeFileFacts fileFacts(const MergeToolAttributedStrings& texts);

  // The merged file as the middle pane holds it (mergedText); nothing
  // without a middle pane.
  std::optional<MergedText> middleText() const;
  // The merged file's bytes (MergedResultEncoder). Throws MergedResultError,
  // also when no middle pane is loaded, rather than answer no bytes that a
  // save would write over the file.
  QByteArray resultData(bool acceptsChangedBytes = false) const;
  // What the window tells the user when the sides' encodings differ, for
  // the merged text as it is now (MergedResultEncoder::encodingNotice).
  std::optional<QString> encodingNotice() const;

 private:
  MergeFileFacts m_fileFacts;
};

}  // namespace vantry
