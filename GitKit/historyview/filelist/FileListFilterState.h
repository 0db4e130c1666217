#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DeltaType.h"
#include "platform/Published.h"

#include <QObject>
#include <QString>

#include <set>
#include <vector>

namespace vantry {

// What a changed-files list is narrowed to: the search text, an on/off
// choice per file extension present in the list, and the kinds of change
// shown. The owner of a list makes one, hands it to the list's controller
// (which fills `allExtensions`) and to the filter bar (which edits the
// rest), and keeps it as long as the list. Nothing of it is saved.
// Main thread only.
class FileListFilterState : public QObject {
  Q_OBJECT

 public:
  struct FileExtensionSelection {
    QString name;  // without the period; "" for files without an extension
    bool isSelected = true;
    friend bool operator==(const FileExtensionSelection&, const FileExtensionSelection&) = default;
  };
  using ExtensionSelections = std::vector<FileExtensionSelection>;

  // The buckets the kinds of change fall into, in the order the bar shows
  // them.
  enum class ChangeType { modified, added, removed, renamed };
  using ChangeTypes = std::set<ChangeType>;
  static const std::vector<ChangeType>& allChangeTypes();
  static ChangeType changeType(DeltaType deltaType);

  explicit FileListFilterState(QObject* parent = nullptr);

  const std::set<QString>& allExtensions() const { return m_allExtensions; }
  // A different set rebuilds the extension list with every entry selected;
  // the same set leaves the user's choices alone.
  void setAllExtensions(std::set<QString> extensions);

  // Exactly as typed.
  QString filterText() const { return m_filterText.value(); }
  void setFilterText(QString text);

  // One entry per extension, in file-browser order.
  ExtensionSelections extensionSelections() const { return m_extensionSelections.value(); }
  void setExtensionSelections(ExtensionSelections selections);
  // What an extension's checkbox does; nothing for an unknown name.
  void setExtensionSelected(const QString& name, bool selected);
  // Names of the selected entries.
  std::set<QString> selectedExtensions() const;

  ChangeTypes changeTypes() const { return m_changeTypes.value(); }
  void setChangeTypes(ChangeTypes types);
  // What a change-type button does: drops the type when shown, else adds it.
  void toggleChangeType(ChangeType type);

  // Mirrors the search field's focus; the bar moves the focus when it is set.
  bool filterHasFocus() const { return m_filterHasFocus; }
  void setFilterHasFocus(bool hasFocus);

  // True for an empty list.
  bool allExtensionsSelected() const;
  void setAllExtensionsSelected(bool selected);
  bool isFiltering() const;

  // Empty text, every extension and every change type; the extension set
  // and the focus stay.
  void reset();

  // Each hands a new subscriber the current value first.
  platform::Publisher<QString> filterTextPublisher() const { return m_filterText.publisher(); }
  platform::Publisher<ExtensionSelections> extensionSelectionsPublisher() const {
    return m_extensionSelections.publisher();
  }
  platform::Publisher<ChangeTypes> changeTypesPublisher() const { return m_changeTypes.publisher(); }

  // The text the matching uses: white space and line breaks trimmed.
  static QString matchingText(const QString& text) { return text.trimmed(); }

  // The files that pass, in their input order: the extension of the display
  // path is selected (case-sensitive), and then, without text, the file's
  // bucket is shown, or, with text, the file name (never its folders)
  // contains the text regardless of case. Any thread.
  static std::vector<AnyLiteDelta> filterFileRepresentations(const std::vector<AnyLiteDelta>& files,
                                                             const std::set<QString>& selectedExtensions,
                                                             const QString& text,
                                                             const ChangeTypes& changeTypes);

 Q_SIGNALS:
  // After any of the stored values was set.
  void changed();

 private:
  void rebuildExtensionSelections();

  std::set<QString> m_allExtensions;
  platform::Published<QString> m_filterText;
  platform::Published<ExtensionSelections> m_extensionSelections;
  platform::Published<ChangeTypes> m_changeTypes;
  bool m_filterHasFocus = false;
};

}  // namespace vantry
