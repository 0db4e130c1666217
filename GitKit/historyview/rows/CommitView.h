#pragma once

#include "GitCore/git/OID.h"

#include <QColor>
#include <QDateTime>
#include <QPixmap>
#include <QWidget>

#include <memory>
#include <optional>

class QHBoxLayout;

namespace vantry {

class CodeSignatureButton;
class CodeSignatureStatus;
class CommitSignatureResolver;
class CommitViewModel;
class ReferencesView;
class ReferencesWatch;
class RepositoryController;

// The two lines of one commit beside its avatar: the name, the reference
// chips and the date, then the subject, the signature glyph and the
// ahead/behind arrow. A row not loaded yet shows neutral bars in place of
// the name, the date and the subject. It keeps nothing of its own: it
// rebuilds from its model whenever the model changes. The texts and the
// arrow are drawn by the view itself in places its line layouts give
// them: a list makes one of these for every row in sight, and a label
// widget each cost as much as the rest of the row. Main thread.
class CommitView : public QWidget {
 public:
  static constexpr int kMaximumHeight = 34;
  static constexpr int kLineSpacing = 2;

  // `model` must outlive the view (the cell owns both).
  CommitView(CommitViewModel* model, std::weak_ptr<RepositoryController> repositoryController,
             bool includeConflictReference, QWidget* parent = nullptr);

  // Loads the lines again for another controller; the same one changes
  // nothing.
  void setRepositoryController(std::weak_ptr<RepositoryController> repositoryController);
  // How many times the view has filled its lines from its model.
  int loads() const { return m_loads; }

  // Read from the model's commit: the author's name, else the committer's,
  // else none.
  std::optional<QString> name() const;
  // Placeholder texts while the row has no commit.
  QString nameText() const;
  QString dateText() const;
  QString subjectText() const;
  bool showsPlaceholders() const;
  // The chips' view; made only while the commit has references.
  const ReferencesView* referencesView() const { return m_references; }
  // The arrow's symbol; empty for `neither`.
  QString arrowSymbol() const;
  // The tooltips of the date and the subject: the full date, the whole
  // message.
  QString dateToolTip() const;
  QString subjectToolTip() const;
  // The colours the texts are drawn in.
  QColor dateColour() const;
  QColor subjectColour() const;
  // Where the date and the subject are drawn, in the view's coordinates.
  QRect dateRect() const;
  QRect subjectRect() const;
  // The signature glyph, made once the resolver tells that the commit is
  // signed; none for an unsigned commit, and while the row has no commit or
  // no signature resolver.
  CodeSignatureButton* signatureView() const { return m_signature; }

  // The message up to its first line break, trimmed: empty for a message
  // that starts with one.
  static QString subject(const QString& message);
  // "Today" or "Yesterday" for those days, else the short date.
  static QString shortDate(const QDateTime& date, const QDateTime& now);
  // The long date with the time to the second, a relative word for today
  // and yesterday.
  static QString fullDate(const QDateTime& date, const QDateTime& now);

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class TextItem;

  void reload();
  // Sizes the texts' places for the font now.
  void updateTextSizes();
  void updateReferences();
  void updateSignature();
  // Asks the resolver for the commit's signature; a row asked again for
  // another commit drops the answer.
  void askSignature();
  void showSignature(const CodeSignatureStatus& status);

  CommitViewModel* m_model;
  std::weak_ptr<RepositoryController> m_repositoryController;
  bool m_includeConflictReference;
  TextItem* m_name;
  TextItem* m_date;
  TextItem* m_subject;
  TextItem* m_arrow;
  QPixmap m_arrowPixmap;
  // No commit yet: neutral bars in place of the texts.
  bool m_redacted = true;
  QHBoxLayout* m_firstLine;
  QHBoxLayout* m_secondLine;
  ReferencesView* m_references = nullptr;  // a child, while the commit has chips
  // Tells the row when to look for chips again.
  std::shared_ptr<ReferencesWatch> m_referencesWatch;
  CodeSignatureButton* m_signature = nullptr;  // a child, remade for each signed commit
  // What the signature was asked for, and the answer awaited.
  std::optional<OID> m_signatureOID;
  std::shared_ptr<CommitSignatureResolver> m_signatureResolver;
  quint64 m_signatureRequest = 0;
  bool m_watchesKeys = false;
  int m_loads = 0;
};

}  // namespace vantry
