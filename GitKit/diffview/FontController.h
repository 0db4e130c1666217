#pragma once

#include "platform/Subscription.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vantry {

// One face of a family: the name the font manager stores for it and the
// face name shown to the user. Records are the same face when their font
// names are.
struct FontAndDisplayName {
  QString fontName;
  QString displayName;

  friend bool operator==(const FontAndDisplayName& a, const FontAndDisplayName& b) {
    return a.fontName == b.fontName;
  }
};

// The model behind the diff font controls of the preferences: mirrors the
// font manager's diff font into fields the pickers show, turns a choice of
// family, face or size into a new diff font, and follows every
// "diffFontDidChange" (the font panel, the size commands, another writer of
// the defaults). Main thread only.
class FontController : public QObject {
  Q_OBJECT

 public:
  // Made on first use; lives as long as the process.
  static FontController& shared();
  explicit FontController(QObject* parent = nullptr);

  // Installed recommended families, the first group of the family picker.
  QStringList preferredDiffFontFamilyNames() const { return m_preferredDiffFontFamilyNames; }
  // The second group: the other fixed-pitch families while fewer than two
  // recommended ones are installed, then the last chosen family outside the
  // first group.
  QStringList recentDiffFontFamilyNames() const { return m_recentDiffFontFamilyNames; }
  // The faces of the diff font's family.
  QList<FontAndDisplayName> diffFontNames() const { return m_diffFontNames; }
  // A change made here that waits for its "diffFontDidChange".
  bool isChangingFont() const { return m_isChangingFont; }
  QString diffFontFamilyName() const { return m_diffFontFamilyName; }
  FontAndDisplayName diffFontName() const { return m_diffFontName; }
  // The committed size, in points.
  double diffFontPointSize() const { return m_diffFontPointSize; }
  // The size in the size box while the user types, in points.
  double editedDiffFontPointSize() const { return m_editedDiffFontPointSize; }

  // A different family converts the diff font to it.
  void setDiffFontFamilyName(const QString& family);
  // Applies the face at the stored size, also when it is the face held.
  void setDiffFontName(const FontAndDisplayName& face);
  // A different size applies the held face at that size.
  void setDiffFontPointSize(double size);
  void setEditedDiffFontPointSize(double size);
  void setPreferredDiffFontFamilyNames(const QStringList& names);
  void setRecentDiffFontFamilyNames(const QStringList& names);
  void setDiffFontNames(const QList<FontAndDisplayName>& names);

  // The family picker's last row, which opens the font panel.
  static inline const QString kOtherFamilyTag = QStringLiteral("###other");
  // A row of the family picker chosen: its family; for the last row the
  // current family again (what the picker then shows), and the font panel.
  void chooseFamilyRow(const QString& tag);

  // Shows the font panel on the diff font; what the user picks there becomes
  // the diff font.
  static void openFontPanel();
  static QString displayName(const QString& family);
  // Rebuilds the faces from the diff font's family; a family without faces
  // keeps the list as it is.
  void updateFontNames();

 Q_SIGNALS:
  void preferredDiffFontFamilyNamesChanged();
  void recentDiffFontFamilyNamesChanged();
  void diffFontNamesChanged();
  void diffFontFamilyNameChanged();
  void diffFontNameChanged();
  void diffFontPointSizeChanged();
  void editedDiffFontPointSizeChanged();

 private:
  static void applyFamily(const QString& family);
  void applyFace();
  void applySize();
  void diffFontDidChange();

  QStringList m_preferredDiffFontFamilyNames;
  QStringList m_recentDiffFontFamilyNames;
  QList<FontAndDisplayName> m_diffFontNames;
  bool m_isChangingFont = false;
  QString m_diffFontFamilyName;
  FontAndDisplayName m_diffFontName;
  double m_diffFontPointSize = 11.5;
  double m_editedDiffFontPointSize = 11.5;
  platform::Subscription m_updateSink;
};

}  // namespace vantry
