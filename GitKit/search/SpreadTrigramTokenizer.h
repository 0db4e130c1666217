#pragma once

struct sqlite3;

namespace vantry {

// SQLite's trigram tokenizer with each term written behind three bytes made
// from the term itself. FTS5 gathers the terms of the documents it has not
// yet written in a hash table whose hash puts most three-letter terms in a
// few slots: a first pass over a large history spent a third of its
// writing going through those slots and their entries. The bytes before
// each term spread the terms over all the slots. SQLite's own tokenizer
// still cuts and folds the text, for documents and queries alike, and no
// two terms share their bytes, so that every query matches the rows, with
// the ranks, that the trigram tokenizer gives.
class SpreadTrigramTokenizer {
 public:
  // The name a text table gives as its tokenizer.
  static constexpr char kName[] = "vantry_trigram";
  // Makes the tokenizer known to `database`, whose text tables that name it
  // cannot be read or written without it; false when the connection has no
  // FTS5 or no trigram tokenizer.
  static bool install(sqlite3* database);
};

}  // namespace vantry
