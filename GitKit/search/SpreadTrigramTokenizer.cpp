#include "GitKit/search/SpreadTrigramTokenizer.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include <sqlite3.h>

namespace vantry {

namespace {

// SQLite's trigram tokenizer on one connection: the connection's FTS5 gives
// it with data of its own, so each connection has one of these, which the
// connection deletes as it closes.
struct Module {
  fts5_tokenizer trigram{};
  void* trigramData = nullptr;
};

struct Tokenizer {
  const Module* module = nullptr;
  Fts5Tokenizer* trigram = nullptr;
};

struct Forward {
  void* context;
  int (*token)(void* context, int flags, const char* token, int size, int start, int end);
};

// The bytes that go before a term. FTS5's hash of a term takes its first
// bytes last and keeps their bits lowest, in the slot number; three bytes of
// six mixed bits each reach past the slots of the largest table it makes.
// Each byte is an ASCII letter or sign, so that a term stays UTF-8.
constexpr int kSpreadBytes = 3;
// A trigram of four-byte characters; a longer term goes on as it is.
constexpr int kLongestTerm = 12;

// The term is read a byte at a time and the spread term written eight bytes
// at a time: the trigram tokenizer has just written the term byte by byte,
// and FTS5 reads the spread term in wider pieces, and a read that spans
// several narrower writes waits for them to reach the cache.
int forwardSpread(void* context, int flags, const char* token, int size, int start, int end) {
  const auto* forward = static_cast<const Forward*>(context);
  if (size <= 0 || size > kLongestTerm)
    return forward->token(forward->context, flags, token, size, start, end);
  std::uint64_t words[2] = {0, 0};
  std::uint64_t mixed = 0xCBF29CE484222325ULL;
  for (int i = 0; i < size; ++i) {
    const auto byte = std::uint8_t(token[i]);
    mixed = (mixed ^ byte) * 0x100000001B3ULL;
    const int at = kSpreadBytes + i;
    words[at / 8] |= std::uint64_t(byte) << (8 * (at % 8));
  }
  mixed ^= mixed >> 32;
  mixed *= 0xFF51AFD7ED558CCDULL;
  mixed ^= mixed >> 29;
  for (int i = 0; i < kSpreadBytes; ++i)
    words[0] |= std::uint64_t(0x40 | ((mixed >> (6 * i)) & 0x3F)) << (8 * i);
  if constexpr (std::endian::native == std::endian::big) {
    for (std::uint64_t& word : words) word = __builtin_bswap64(word);
  }
  char spread[sizeof words];
  std::memcpy(spread, words, sizeof words);
  return forward->token(forward->context, flags, spread, kSpreadBytes + size, start, end);
}

int createTokenizer(void* data, const char** arguments, int count, Fts5Tokenizer** made) {
  const auto* module = static_cast<const Module*>(data);
  auto* tokenizer = new Tokenizer{module, nullptr};
  const int created = module->trigram.xCreate(module->trigramData, arguments, count, &tokenizer->trigram);
  if (created != SQLITE_OK) {
    delete tokenizer;
    return created;
  }
  *made = reinterpret_cast<Fts5Tokenizer*>(tokenizer);
  return SQLITE_OK;
}

void deleteTokenizer(Fts5Tokenizer* made) {
  auto* tokenizer = reinterpret_cast<Tokenizer*>(made);
  tokenizer->module->trigram.xDelete(tokenizer->trigram);
  delete tokenizer;
}

int tokenize(Fts5Tokenizer* made, void* context, int flags, const char* text, int size,
             int (*token)(void*, int, const char*, int, int, int)) {
  const auto* tokenizer = reinterpret_cast<const Tokenizer*>(made);
  Forward forward{context, token};
  return tokenizer->module->trigram.xTokenize(tokenizer->trigram, &forward, flags, text, size, forwardSpread);
}

void deleteModule(void* data) { delete static_cast<Module*>(data); }

}  // namespace

bool SpreadTrigramTokenizer::install(sqlite3* database) {
  fts5_api* api = nullptr;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return false;
  }
  sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
  sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (!api || api->iVersion < 2) return false;
  auto* module = new Module;
  if (api->xFindTokenizer(api, "trigram", &module->trigramData, &module->trigram) != SQLITE_OK) {
    delete module;
    return false;
  }
  fts5_tokenizer spread{createTokenizer, deleteTokenizer, tokenize};
  // The connection deletes the module once it has taken it.
  if (api->xCreateTokenizer(api, kName, module, &spread, deleteModule) != SQLITE_OK) {
    delete module;
    return false;
  }
  return true;
}

}  // namespace vantry
