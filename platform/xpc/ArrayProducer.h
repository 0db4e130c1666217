#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace xpc {

// The elements of an array made in wire form only as the array is written,
// for a list far larger in wire form than in its maker's own: a frame
// carrying it is encoded piece by piece onto the socket, and the list is
// never held in wire form whole. Read in this process, the array is made
// from the same bytes once.
class ArrayProducer {
 public:
  virtual ~ArrayProducer() = default;

  virtual std::uint32_t count() const = 0;
  // The bytes of all the elements together, exactly as `write` gives them.
  virtual std::uint64_t encodedSize() const = 0;
  // The nesting height of the deepest element.
  virtual int height() const = 0;
  // Gives the elements' wire bytes in order, in pieces of any size; each
  // piece may be reused once `out` returns. False when `out` stopped it.
  virtual bool write(const std::function<bool(std::string_view piece)>& out) const = 0;
  // Whether the pieces are bytes the producer holds, unchanged for as long
  // as it lives: a frame writer then sends large ones from where they are,
  // and a frame holding the array is bounded as any other.
  virtual bool holdsPieces() const { return false; }
};

}  // namespace xpc
