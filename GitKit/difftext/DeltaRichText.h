#pragma once

#include "GitKit/difftext/BlockIndex.h"
#include "GitKit/difftext/ConflictBlock.h"
#include "GitKit/difftext/FileTableBlock.h"
#include "GitKit/difftext/HunkBlock.h"
#include "GitKit/difftext/SimpleDiffStatusBlock.h"
#include "GitKit/difftext/TruncatedBlock.h"
#include "platform/AttributedString.h"

#include <QFont>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vantry {

// The built text of one delta and where its text blocks sit. Immutable once
// built apart from its store, which serialises every access to the text, so
// copies (which share indexes and store) may be read from any thread.
//
// Hunk entries are located from the start of the hunk area (add
// `hunkIndexOffset`); every other index from the start of the text. All
// positions are UTF-16 offsets.
class DeltaRichText {
 public:
  // The text itself. A read gives a copy in the current diff font: a text
  // built before the user changed the font is re-fonted on the first read
  // after the change, not rebuilt.
  class AttributedStringStore {
   public:
    // `font`: the font the text was built in, if it is all in one.
    explicit AttributedStringStore(platform::AttributedString text, std::optional<QFont> font = std::nullopt);
    AttributedStringStore(const AttributedStringStore&) = delete;
    AttributedStringStore& operator=(const AttributedStringStore&) = delete;

    platform::AttributedString attributedString() const;
    // Runs `read` on the text itself, in the current diff font, under the
    // store's lock: for a caller that only copies it on, such as into a
    // text storage, without a copy of its own in between. `read` must call
    // out to nothing that may read this store.
    void read(const std::function<void(const platform::AttributedString&)>& read) const;

   private:
    // Under m_serial.
    void applyCurrentFont() const;

    mutable std::mutex m_serial;
    mutable std::optional<QFont> m_font;  // the font last applied; none when unknown
    mutable platform::AttributedString m_text;
  };

  struct Indexes {
    std::shared_ptr<BlockIndex<HunkBlock>> hunks;
    std::shared_ptr<BlockIndex<FileTableBlock>> files;
    std::shared_ptr<BlockIndex<SimpleDiffStatusBlock>> statuses;
    std::shared_ptr<BlockIndex<ConflictBlock>> conflicts;
    std::shared_ptr<BlockIndex<TruncatedBlock>> truncations;
  };

  // `font`: the font the whole text was built in, so that the first read
  // does not apply it again; none when unknown.
  DeltaRichText(qsizetype hunkIndexOffset, Indexes indexes, platform::AttributedString text,
                std::optional<QFont> font = std::nullopt);

  // Where the hunk area begins: the length of header, status rows and spacer.
  qsizetype hunkIndexOffset() const { return m_hunkIndexOffset; }
  const BlockIndex<HunkBlock>& hunkBlockIndex() const { return *m_indexes.hunks; }
  const BlockIndex<FileTableBlock>& fileBlockIndex() const { return *m_indexes.files; }
  const BlockIndex<SimpleDiffStatusBlock>& statusBlockIndex() const { return *m_indexes.statuses; }
  const BlockIndex<ConflictBlock>& conflictBlockIndex() const { return *m_indexes.conflicts; }
  const BlockIndex<TruncatedBlock>& truncatedBlockIndex() const { return *m_indexes.truncations; }
  // The text's length, taken when the record was made.
  qsizetype length() const { return m_length; }
  const AttributedStringStore& attributedStringStore() const { return *m_store; }

 private:
  qsizetype m_hunkIndexOffset;
  Indexes m_indexes;
  qsizetype m_length;
  std::shared_ptr<AttributedStringStore> m_store;
};

}  // namespace vantry
