#pragma once

#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <utility>

namespace vantry {

// Look-ahead over an iterator of elements, with elements pushed back behind
// it. Elements come out in this order: the peeked one, then the iterator's,
// then the pushed ones in the order they were pushed. Copies share the
// wrapped iterator (only one holder should advance it); what each copy has
// peeked or pushed is its own.
template <class T>
class Stack {
 public:
  // The next element, none once used up.
  using Iterator = std::function<std::optional<T>()>;

  Stack() = default;
  explicit Stack(Iterator iterator) : m_originalIterator(std::make_shared<Iterator>(std::move(iterator))) {}

  // Over the elements of `sequence`, which the stack keeps.
  template <std::ranges::input_range R>
  requires(!std::same_as<std::remove_cvref_t<R>, Stack> &&
           !std::same_as<std::remove_cvref_t<R>, Iterator>) explicit Stack(R&& sequence)
      : Stack(iteratorOver(std::forward<R>(sequence))) {}

  std::optional<T> peek() {
    if (!m_peeked.empty()) return m_peeked.front();
    if (auto next = nextFromIterator()) {
      m_peeked.push_back(*next);
      return next;
    }
    if (!m_pushed.empty()) return m_pushed.front();
    return std::nullopt;
  }

  std::optional<T> pop() {
    if (!m_peeked.empty()) return take(m_peeked);
    if (auto next = nextFromIterator()) return next;
    if (!m_pushed.empty()) return take(m_pushed);
    return std::nullopt;
  }

  void push(T element) { m_pushed.push_back(std::move(element)); }

 private:
  template <class R>
  static Iterator iteratorOver(R&& sequence) {
    struct Source {
      explicit Source(R&& r) : elements(std::forward<R>(r)), position(std::ranges::begin(elements)) {}
      std::remove_cvref_t<R> elements;
      std::ranges::iterator_t<std::remove_cvref_t<R>> position;
    };
    auto source = std::make_shared<Source>(std::forward<R>(sequence));
    return [source]() -> std::optional<T> {
      if (source->position == std::ranges::end(source->elements)) return std::nullopt;
      return T(*source->position++);
    };
  }

  std::optional<T> nextFromIterator() {
    if (!m_originalIterator || !*m_originalIterator) return std::nullopt;
    return (*m_originalIterator)();
  }

  static T take(std::deque<T>& elements) {
    T element = std::move(elements.front());
    elements.pop_front();
    return element;
  }

  std::shared_ptr<Iterator> m_originalIterator;
  std::deque<T> m_peeked;
  std::deque<T> m_pushed;
};

}  // namespace vantry
