#pragma once

#include "GitKit/search/AttachmentCell.h"
#include "GitKit/search/SearchFieldModel.h"
#include "GitKit/search/SearchMenuListener.h"
#include "GitKit/search/SearchMenuWindow.h"  // QPointer converts only a complete type

#include <QLineEdit>
#include <QPointer>

#include <memory>

namespace vantry {

class SearchClient;
class SearchMenuTableView;
class SearchOwner;

// The commit search field of the repository window and of the window that
// picks a commit: token chips in front, then the free text being searched
// for. The free text is the line edit's own text; the chips are drawn in
// its left margin, and Backspace at the start of the free text removes the
// last one. While the user types, the results menu below the field lists
// the files whose names match. Main thread only.
class SearchField : public QLineEdit, public SearchMenuListener {
  Q_OBJECT

 public:
  explicit SearchField(QWidget* parent = nullptr);
  ~SearchField() override;

  SearchFieldModel& model() { return m_model; }
  const SearchFieldModel& model() const { return m_model; }
  std::shared_ptr<SearchClient> searchClient() const { return m_model.searchClient(); }
  void setSearchClient(const std::shared_ptr<SearchClient>& client) { m_model.setSearchClient(client); }
  // The window hosting the field; it outlives the field (an ancestor).
  SearchOwner* searchOwner() const { return m_owner; }
  void setSearchOwner(SearchOwner* owner) { m_owner = owner; }
  // What the window does once it has its document: keeps a client or owner
  // set before, connects, and shows the client's stored query.
  void attach(const std::shared_ptr<SearchClient>& client, SearchOwner* owner);

  SearchMenuWindow* searchMenuWindowController() const { return m_menu; }
  // The menu's list once the menu has been made.
  SearchMenuTableView* searchMenuTableView() const;
  bool isSearchMenuVisible() const;
  // With the menu shown and a row highlighted, moves the highlight up
  // (true); false otherwise, leaving the key to the caret.
  bool moveSelectionUp();
  bool moveSelectionDown();
  void closeSearchMenu();
  // Subclasses may keep arrow keys from the caret, or the menu from opening.
  virtual bool interceptsKeyEvent(const QKeyEvent& event) const;
  virtual bool suppressesSearchMenu() const;

  void searchMenuDidSelect(const std::shared_ptr<const SearchMenuItem>& item) override;

  // The chip of the token at `index` (of model().text().tokens()), in the
  // field's coordinates.
  QRect tokenRect(size_t index) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void configureAppearance();
  void showMenu(const SearchMenuItems& rows);
  void freeTextEdited(const QString& text);
  void showText();
  int tokensWidth() const;

  SearchFieldModel m_model;
  SearchOwner* m_owner = nullptr;
  QPointer<SearchMenuWindow> m_menu;
  AttachmentCell m_cell;
  // Set while the widget shows the model's text, so that it is not taken
  // for an edit.
  bool m_showingText = false;
};

}  // namespace vantry
