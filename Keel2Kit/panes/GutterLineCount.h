#pragma once

#include "platform/AttributedString.h"

#include <QStringView>

#include <utility>
#include <vector>

namespace vantry {

// The largest line number a pane's gutter shows for its text: one per line
// break the numbering counts (LF, VT, FF, CR, NEL, LS and PS, each CR LF
// one), and one for text after the last break. Kept in step with the edits
// of the text, each read over its own range, so that typing in a text of
// millions of lines never counts all of them again. The line feeds are
// counted by the text view's paragraphs already; the other breaks are rare
// in most texts and are kept by position.
class GutterLineCount {
 public:
  // Counts a whole text, given as the pieces it lies in (either empty).
  void count(std::pair<QStringView, QStringView> pieces);
  // Follows an edit of `text`: `range` the changed stretch in the text as it
  // is now, `delta` the change of length, `lineFeeds` the line feeds of the
  // text as it is now.
  void update(const platform::AttributedString& text, platform::TextRange range, qsizetype delta,
              qsizetype lineFeeds);

  qsizetype largestLineNumber() const {
    return m_lineFeeds + qsizetype(m_otherBreaks.size()) + (m_endsInsideALine ? 1 : 0);
  }

 private:
  qsizetype m_lineFeeds = 0;
  // Where the breaks other than LF lie, rising: a CR counts here only when
  // no LF follows it.
  std::vector<qsizetype> m_otherBreaks;
  bool m_endsInsideALine = false;
};

}  // namespace vantry
