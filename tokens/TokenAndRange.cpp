/*
 * Codes a run as three keyed fields, through one table that encoding and decoding share so that
 * they cannot drift apart, and hashes the same three members that equality compares.
 */
#include "tokens/TokenAndRange.h"

#include <QHashFunctions>

namespace vantry {

namespace {

// The strings are the wire keys; changing one changes the format.
constexpr auto kTokenAndRangeFields = std::tuple{
    requiredField("token", &TokenAndRange::token),
    requiredField("startIndex", &TokenAndRange::startIndex),
    requiredField("length", &TokenAndRange::length),
};

}  // namespace

void TokenAndRange::encode(Encoder& encoder) const { encodeFields(encoder, *this, kTokenAndRangeFields); }

TokenAndRange TokenAndRange::decode(Decoder& decoder) {
  // Token has no empty value; the required "token" replaces this one.
  TokenAndRange run{Token::literal(), 0, 0};
  decodeFields(decoder, run, kTokenAndRangeFields);
  return run;
}

std::size_t qHash(const TokenAndRange& run, std::size_t seed) {
  return qHashMulti(seed, run.token.hashValue(), run.startIndex, run.length);
}

}  // namespace vantry
