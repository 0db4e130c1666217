#pragma once

#include "Utilities/Coding.h"
#include "platform/xpc/Object.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace vantry {

// Why a diff, or one file's patch, could not be made: what could not be
// read, named by its id (and its path where it has one), and the reader's
// own words for why. A read failure is never a change: a diff that cannot
// read its sides' trees fails as a whole with this, a file whose blob or
// tree cannot be read carries it in its delta, and the interface words it
// where the diff or the file's patch would be.
//
// Travels in a service's answer as one XPC dictionary under the keys
// "kind", "object", "path" and "reason" (strings), and in a delta in the
// same form.
class DiffFailure : public std::exception {
 public:
  enum class Kind {
    damagedTree,   // a tree of the diff's sides does not read
    missingTree,   // a tree of the diff's sides is not in the database
    damagedBlob,   // a file's blob does not read
    missingBlob,   // a file's blob is not in the database
    damagedIndex,  // the index does not read
    splitIndex,    // the index is a split index, which libgit2 does not read
    sparseIndex,   // the index is a sparse index, which libgit2 does not read
    serviceEnded,  // the service ended each time it was asked
    other,         // anything else: opening, walking, the service
  };

  DiffFailure(Kind kind, QString object, QString path, QString reason);

  // A failure of reading the tree `treeID` (a commit's or HEAD's): missing
  // when libgit2 found no such object, damaged otherwise.
  static DiffFailure ofTree(const QString& treeID, const std::exception& error);
  // A failure of making the patch of the file at `path` on reading its
  // blob `blob`: missing when libgit2 found no such object, damaged
  // otherwise.
  static DiffFailure ofBlob(const QString& path, const QString& blob, const std::exception& error);
  // Any other failure, in the reader's words: a DiffFailure stays what it
  // is; an IndexFormError gives its form's kind; a LibGitError gives its
  // message.
  static DiffFailure of(const std::exception& error);

  Kind kind() const { return m_kind; }
  const QString& object() const { return m_object; }
  const QString& path() const { return m_path; }
  const QString& reason() const { return m_reason; }
  // For logs: the kind, the object, the path and the reason.
  QString description() const;
  const char* what() const noexcept override { return m_what.c_str(); }

  xpc::Object encode() const;
  // None when the object is no dictionary or "kind" is no known kind.
  static std::optional<DiffFailure> decode(const xpc::Object& object);
  // The same keys through the value coder; an unknown kind reads as other.
  void encode(Encoder& encoder) const;
  static DiffFailure decode(Decoder& decoder);

  friend bool operator==(const DiffFailure& a, const DiffFailure& b) {
    return a.m_kind == b.m_kind && a.m_object == b.m_object && a.m_path == b.m_path &&
           a.m_reason == b.m_reason;
  }

 private:
  Kind m_kind;
  QString m_object;
  QString m_path;
  QString m_reason;
  std::string m_what;
};

QString rawValue(DiffFailure::Kind kind);
std::optional<DiffFailure::Kind> diffFailureKindFromRawValue(const QString& text);

}  // namespace vantry
