#pragma once

#include "GitCore/diff/DeltaKey.h"
#include "GitKit/diffview/HighlightTransport.h"
#include "platform/TextRange.h"
#include "platform/ui/text/TextStorage.h"
#include "tokens/TokenAndRange.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vantry {

class Delta;
class ThemeManager;
struct HunkWithMiniRanges;

// Colours the source text of a diff text hunk by hunk: each hunk whose text
// enters the storage is sent on its own, with its file's name, and the
// tokens that come back are written at the hunk's current place with the
// theme's styling. Requests are keyed by the file and the hunk's place in
// it, so equal hunks of two files each get their own answer. An answer for
// a hunk that has moved goes to its new place; one for a hunk that has left
// the text, or whose text was edited since, is dropped. Main thread only.
class DiffTextHighlighter : public QObject {
  Q_OBJECT

 public:
  // The longest hunk text sent, in UTF-16 units.
  static constexpr qsizetype kMaximumHunkLength = 99999;

  // `storage`, `transport` and `themes` must outlive the highlighter.
  explicit DiffTextHighlighter(platform::ui::TextStorage& storage,
                               HighlightTransport& transport = HighlightTransport::service(),
                               const ThemeManager& themes = defaultThemes(), QObject* parent = nullptr);
  ~DiffTextHighlighter() override;

  // Requests sent and neither answered nor dropped.
  size_t outstandingRequestCount() const { return m_requests.size(); }

 Q_SIGNALS:
  // After the tokens of the hunk at `range` went into the text.
  void tokensApplied(platform::TextRange range);

 private:
  // A hunk's identity: its file and where it lies in the file's two sides.
  struct Place {
    DeltaKey file;
    std::int64_t oldStart = 0;
    std::int64_t oldLines = 0;
    std::int64_t newStart = 0;
    std::int64_t newLines = 0;
    friend bool operator==(const Place&, const Place&) = default;
  };
  struct PlaceHash {
    size_t operator()(const Place& place) const;
  };
  struct Outstanding {
    std::unique_ptr<HighlightTransport::Request> request;
    std::uint64_t serial = 0;
    // Where the hunk's run is now, kept in step with every edit, and the
    // attribute value it carries there.
    platform::TextRange range;
    const void* hunk = nullptr;
  };

  static const ThemeManager& defaultThemes();

  void storageEdited(platform::ui::TextStorage::EditMask mask, platform::TextRange range, qsizetype delta);
  void followEdit(platform::TextRange range, qsizetype delta);
  void requestHighlights(platform::TextRange range);
  void requestHighlight(const Delta& delta, const HunkWithMiniRanges& hunk, const void* value,
                        platform::TextRange range);
  void applyHighlight(const Place& place, std::uint64_t serial, const std::vector<TokenAndRange>& tokens);

  QPointer<platform::ui::TextStorage> m_storage;
  HighlightTransport& m_transport;
  const ThemeManager& m_themes;
  std::unordered_map<Place, Outstanding, PlaceHash> m_requests;
  std::uint64_t m_nextSerial = 0;
};

}  // namespace vantry
