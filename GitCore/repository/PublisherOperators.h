#pragma once

#include "platform/DispatchQueue.h"
#include "platform/Published.h"
#include "platform/Throttle.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

// Small operators over platform::Publisher for the trackers' input
// pipelines. Each subscription owns its own operator state.
namespace vantry::publishers {

// A publisher that never delivers.
template <class T>
platform::Publisher<T> empty() {
  return platform::Publisher<T>(
      [](typename platform::Publisher<T>::Callback) { return platform::Subscription(); });
}

template <class T, class F>
auto map(platform::Publisher<T> source, F transform)
    -> platform::Publisher<std::invoke_result_t<F&, const T&>> {
  using R = std::invoke_result_t<F&, const T&>;
  return platform::Publisher<R>(
      [source = std::move(source), transform](typename platform::Publisher<R>::Callback out) {
        return source.subscribe([out = std::move(out), transform](const T& value) { out(transform(value)); });
      });
}

// Drops every value that `equal` finds equal to the one delivered before it.
template <class T, class Eq>
platform::Publisher<T> removeDuplicates(platform::Publisher<T> source, Eq equal) {
  return platform::Publisher<T>(
      [source = std::move(source), equal](typename platform::Publisher<T>::Callback out) {
        struct Last {
          std::mutex mutex;
          std::optional<T> value;
        };
        auto last = std::make_shared<Last>();
        return source.subscribe([out = std::move(out), equal, last](const T& value) {
          {
            std::lock_guard lock(last->mutex);
            if (last->value && equal(*last->value, value)) return;
            last->value = value;
          }
          out(value);
        });
      });
}

template <class T>
platform::Publisher<T> removeDuplicates(platform::Publisher<T> source) {
  return removeDuplicates(std::move(source), [](const T& a, const T& b) { return a == b; });
}

// At most one value per `interval`, the latest of each interval, delivered on
// the main thread. The subscription must end on the main thread.
template <class T>
platform::Publisher<T> throttle(platform::Publisher<T> source, std::chrono::milliseconds interval) {
  return platform::Publisher<T>(
      [source = std::move(source), interval](typename platform::Publisher<T>::Callback out) {
        auto throttle = std::make_shared<platform::Throttle<T>>(interval, true, std::move(out));
        platform::Subscription upstream = source.subscribe([weak = std::weak_ptr(throttle)](const T& value) {
          if (auto strong = weak.lock()) strong->send(value);
        });
        auto shared = std::make_shared<platform::Subscription>(std::move(upstream));
        return platform::Subscription([shared, throttle]() mutable {
          shared->cancel();
          throttle.reset();
        });
      });
}

// Every value of both publishers.
template <class T>
platform::Publisher<T> merge(platform::Publisher<T> first, platform::Publisher<T> second) {
  return platform::Publisher<T>(
      [first = std::move(first), second = std::move(second)](typename platform::Publisher<T>::Callback out) {
        auto a = std::make_shared<platform::Subscription>(first.subscribe(out));
        auto b = std::make_shared<platform::Subscription>(second.subscribe(out));
        return platform::Subscription([a, b] {
          a->cancel();
          b->cancel();
        });
      });
}

// The latest pair once both have delivered, then one pair for every later
// value of either.
template <class A, class B>
platform::Publisher<std::pair<A, B>> combineLatest(platform::Publisher<A> first,
                                                   platform::Publisher<B> second) {
  using Pair = std::pair<A, B>;
  return platform::Publisher<Pair>([first = std::move(first), second = std::move(second)](
                                       typename platform::Publisher<Pair>::Callback out) {
    struct Latest {
      std::mutex mutex;
      std::optional<A> a;
      std::optional<B> b;
    };
    auto latest = std::make_shared<Latest>();
    auto deliver = [latest, out](auto assign) {
      std::optional<Pair> pair;
      {
        std::lock_guard lock(latest->mutex);
        assign(*latest);
        if (latest->a && latest->b) pair.emplace(*latest->a, *latest->b);
      }
      if (pair) out(*pair);
    };
    auto subA = std::make_shared<platform::Subscription>(
        first.subscribe([deliver](const A& value) { deliver([&](Latest& l) { l.a = value; }); }));
    auto subB = std::make_shared<platform::Subscription>(
        second.subscribe([deliver](const B& value) { deliver([&](Latest& l) { l.b = value; }); }));
    return platform::Subscription([subA, subB] {
      subA->cancel();
      subB->cancel();
    });
  });
}

// Each value handed to the main queue and delivered from there later (also
// when it was sent on the main thread).
template <class T>
platform::Publisher<T> receiveOnMain(platform::Publisher<T> source) {
  return platform::Publisher<T>([source = std::move(source)](typename platform::Publisher<T>::Callback out) {
    auto alive = std::make_shared<std::atomic<bool>>(true);
    auto shared = std::make_shared<typename platform::Publisher<T>::Callback>(std::move(out));
    platform::Subscription upstream = source.subscribe([alive, shared](const T& value) {
      platform::DispatchQueue::main().async([alive, shared, value] {
        if (*alive) (*shared)(value);
      });
    });
    auto upstreamShared = std::make_shared<platform::Subscription>(std::move(upstream));
    return platform::Subscription([alive, upstreamShared] {
      *alive = false;
      upstreamShared->cancel();
    });
  });
}

}  // namespace vantry::publishers
