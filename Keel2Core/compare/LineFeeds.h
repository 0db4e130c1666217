#pragma once

#include <QStringView>

namespace vantry {

// The number of LF characters of `text`.
qsizetype countLineFeeds(QStringView text);

// The starts of lines of a text, found by one walk forward: asking for
// lines in rising order reads the text once in all, in blocks, instead of
// finding every line feed on its own. Lines are cut at LF only, as the line
// delta counts them. The text must outlive the cursor.
class LineStartCursor {
 public:
  explicit LineStartCursor(QStringView text) : m_text(text) {}

  // The UTF-16 offset at which 0-based line `line` starts (just after its
  // `line`th LF); the text's length when the text has fewer line feeds.
  // `line` must not be less than the one asked for before.
  qsizetype start(qsizetype line);

 private:
  QStringView m_text;
  qsizetype m_line = 0;      // the line that starts at m_position
  qsizetype m_position = 0;  // UTF-16
};

}  // namespace vantry
