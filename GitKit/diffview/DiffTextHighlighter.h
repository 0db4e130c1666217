#pragma once

#include "GitCore/diff/DeltaKey.h"
#include "GitKit/diffview/HighlightTransport.h"
#include "platform/TextRange.h"
#include "platform/ui/text/TextStorage.h"
#include "tokens/TokenAndRange.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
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
  // The deferred text whose hunks one turn asks for.
  static constexpr qsizetype kDeferredLengthPerTurn = 200000;

  // `storage`, `transport` and `themes` must outlive the highlighter.
  explicit DiffTextHighlighter(platform::ui::TextStorage& storage,
                               HighlightTransport& transport = HighlightTransport::service(),
                               const ThemeManager& themes = defaultThemes(), QObject* parent = nullptr);
  ~DiffTextHighlighter() override;

  // Requests sent and neither answered nor dropped.
  size_t outstandingRequestCount() const { return m_requests.size(); }

  // While a long update brings text in, the hunks that its edits bring
  // outside what `inSight` answers (the text in sight) are noted and asked
  // for only when endDeferring() is called, so that colouring them does not
  // compete with building and inserting the rest; the hunks in sight are
  // asked for at once. Called again, it only replaces `inSight`.
  void deferRequests(std::function<platform::TextRange()> inSight);
  // Asks for the hunks noted while deferring that are still in the text,
  // a slice of kDeferredLengthPerTurn characters a turn of the main queue,
  // the first one at once.
  void endDeferring();
  bool isDeferring() const { return bool(m_inSight); }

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
  // Keeps the deferred stretches on their text through an edit; of a
  // stretch the edit reached into, what is left on either side.
  void followDeferred(platform::TextRange range, qsizetype delta);
  void defer(platform::TextRange range);
  // The next slice of the deferred stretches, then the rest on a later turn.
  void requestDeferred();
  void requestHighlights(platform::TextRange range);
  void requestHighlight(const Delta& delta, const HunkWithMiniRanges& hunk, const void* value,
                        platform::TextRange range);
  void applyHighlight(const Place& place, std::uint64_t serial, const std::vector<TokenAndRange>& tokens);

  QPointer<platform::ui::TextStorage> m_storage;
  HighlightTransport& m_transport;
  const ThemeManager& m_themes;
  std::unordered_map<Place, Outstanding, PlaceHash> m_requests;
  std::uint64_t m_nextSerial = 0;
  std::function<platform::TextRange()> m_inSight;  // set while deferring
  // The hunks to ask for after deferring, as stretches of the text in text
  // order, apart.
  std::vector<platform::TextRange> m_deferred;
};

}  // namespace vantry
