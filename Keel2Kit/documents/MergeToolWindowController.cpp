/*
 * Connects a merge window to the encoder: it reaches the middle pane's merge model through the
 * chain of view controllers and hands the model's text, with the stored file facts, to
 * MergedResultEncoder. resultData and encodingNotice both go through middleText, so each works
 * from the text at the moment of the call. The facts must belong to the loaded merge by then,
 * since both the text and the choice of encoding are derived from them.
 */
#include "Keel2Kit/documents/MergeToolWindowController.h"

#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/MergeSplitViewController.h"
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"

namespace vantry {

MergeSplitViewController* MergeToolWindowController::mergeSplitViewController() const {
  Keel2ViewController* view = keel2ViewController();
  if (!view || !view->oneTwoWayTabViewController()) return nullptr;
  return view->oneTwoWayTabViewController()->mergeSplitViewController();
}

MergeFileFacts MergeToolWindowController::fileFacts(const MergeToolAttributedStrings& texts) {
  MergeFileFacts facts;
  facts.endsWithNewline = texts.endsWithNewline;
  facts.conflictMarkers = texts.conflictMarkers;
  facts.conflictLabels = texts.conflictLabels;
  facts.sideFiles = texts.sideFiles;
  return facts;
}

std::optional<MergedText> MergeToolWindowController::middleText() const {
  MergeSplitViewController* split = mergeSplitViewController();
  MergeToolTextViewController* middle = split ? split->textViewController(MergePane::middle) : nullptr;
  const MergeModel* model = middle && middle->textView() ? middle->textView()->mergeModel() : nullptr;
  if (!model) return std::nullopt;
  return model->mergedText(m_fileFacts);
}

QByteArray MergeToolWindowController::resultData(bool acceptsChangedBytes) const {
  const std::optional<MergedText> text = middleText();
  if (!text) throw MergedResultError(MergedResultError::Kind::noMergedResult, QString());
  MergedResultFormat format;
  // The window's encoding is only a fallback: data() puts a side's encoding in its place when a
  // side is known, and returns a whole side's bytes without converting.
  format.encoding = outputEncoding();
  format.isCRLF = isCRLF();
  format.endsWithNewline = text->endsWithNewline;
  return MergedResultEncoder::data(*text, m_fileFacts.sideFiles, format, acceptsChangedBytes);
}

std::optional<QString> MergeToolWindowController::encodingNotice() const {
  // Asked at every edit: the merged text is joined only when the sides differ.
  if (!MergedResultEncoder::sidesDiffer(m_fileFacts.sideFiles)) return std::nullopt;
  const std::optional<MergedText> text = middleText();
  if (!text) return std::nullopt;
  // Takes the same fallback encoding as resultData, so that the notice names what a save would
  // write.
  return MergedResultEncoder::encodingNotice(*text, m_fileFacts.sideFiles, outputEncoding());
}

}  // namespace vantry
