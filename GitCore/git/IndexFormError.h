#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace vantry {

// An index file in a form libgit2 does not read: a split index (its entries
// partly in a shared index, the "link" extension) or a sparse index
// (folders outside the sparse cone kept as single entries, the "sdir"
// extension). libgit2 refuses both as unknown mandatory extensions; this
// error says which form it is, so that the window can tell the user how to
// turn it off.
class IndexFormError : public std::exception {
 public:
  enum class Form { split, sparse };

  explicit IndexFormError(Form form) : m_form(form) {}

  Form form() const { return m_form; }
  // "split" or "sparse": the form's name on the wire.
  QString rawValue() const;
  static std::optional<IndexFormError> fromRawValue(const QString& text);
  const char* what() const noexcept override;

  // The form of the index file at `path` when it is one of the two; none for
  // any other index, and for a file that is missing, cannot be read or is
  // not an index at all (libgit2 gives those their own errors). Reads the
  // file only; never changes it.
  static std::optional<IndexFormError> ofFile(const QString& path);

  friend bool operator==(const IndexFormError& a, const IndexFormError& b) { return a.m_form == b.m_form; }

 private:
  Form m_form;
};

}  // namespace vantry
