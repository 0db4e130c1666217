#pragma once

#include "platform/AttributedString.h"

#include <QFlags>
#include <QObject>

namespace platform::ui {

// The text a text view shows and edits: an attributed string whose changes
// are announced. Edits between beginEditing() and the matching endEditing()
// are announced once, as one change, when the outermost batch ends.
//
// `edited(mask, range, delta)`: `range` is the changed stretch in the text
// as it is now, `delta` the change of the text's length, so the stretch
// replaced was (range.location, range.length - delta). All positions are
// UTF-16 offsets. Main thread only.
class TextStorage : public QObject {
  Q_OBJECT

 public:
  enum class Edit { characters = 1, attributes = 2 };
  Q_DECLARE_FLAGS(EditMask, Edit)

  explicit TextStorage(QObject* parent = nullptr);

  const AttributedString& attributedString() const { return m_string; }
  qsizetype length() const { return m_string.length(); }
  // The characters of `range`, which must lie inside the text; a range that
  // splits a surrogate pair is widened to whole pairs.
  QString text(TextRange range) const;

  void setAttributedString(AttributedString string);
  void replaceCharacters(TextRange range, const QString& text);
  void replaceCharacters(TextRange range, const AttributedString& text);
  void setAttributes(const Attributes& attributes, TextRange range);
  void addAttribute(AttributeKey key, const AttributeValue& value, TextRange range);
  void removeAttribute(AttributeKey key, TextRange range);
  // AttributedString::addAttributes: one pass, announced as one change.
  void addAttributes(const std::vector<std::pair<TextRange, Attributes>>& values);
  // AttributedString::reserveRuns; no change of the text or its attributes.
  void reserveRuns(qsizetype count) { m_string.reserveRuns(count); }
  // AttributedString::reserve of a room; no change of the text or its
  // attributes.
  void reserve(AttributedString::Room&& room) { m_string.reserve(std::move(room)); }

  void beginEditing();
  void endEditing();
  bool isEditing() const { return m_batchDepth > 0; }

  // While one lives, the storage's edits are steps of an undo history that
  // its owner keeps and the text views showing it share: they keep that
  // history rather than clear it as after an edit made elsewhere.
  class UndoableEdit {
   public:
    explicit UndoableEdit(TextStorage& storage) : m_storage(storage) { ++m_storage.m_undoableEdits; }
    ~UndoableEdit() { --m_storage.m_undoableEdits; }
    UndoableEdit(const UndoableEdit&) = delete;
    UndoableEdit& operator=(const UndoableEdit&) = delete;

   private:
    TextStorage& m_storage;
  };
  bool isUndoableEdit() const { return m_undoableEdits > 0; }

 Q_SIGNALS:
  void edited(platform::ui::TextStorage::EditMask mask, platform::TextRange range, qsizetype delta);

 private:
  // Records a change of `replaced` (in the text before it) to `newLength`
  // characters and announces it unless a batch is open.
  void noteEdit(Edit kind, TextRange replaced, qsizetype newLength);
  void flush();

  AttributedString m_string;
  int m_batchDepth = 0;
  int m_undoableEdits = 0;
  EditMask m_pendingMask;
  TextRange m_pendingRange;  // in the current text
  qsizetype m_pendingDelta = 0;
};

}  // namespace platform::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(platform::ui::TextStorage::EditMask)
