#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace platform {

// Base of attribute values that are read through one of their base classes
// (a paragraph style read as `ParagraphStyle` while the text holds a subclass
// of it). Values of other classes are read as their own type only.
class AttributeObject {
 public:
  virtual ~AttributeObject() = default;

 protected:
  AttributeObject() = default;
  AttributeObject(const AttributeObject&) = default;
  AttributeObject& operator=(const AttributeObject&) = default;
};

// One attribute value: a shared, immutable object of any type, kept with its
// type. Reading it as another type gives nothing. Two values are the very same
// object when they point at one object; they are equal when that holds or
// when their type has an operator== that says so.
class AttributeValue {
 public:
  AttributeValue() = default;

  // Implicit, so that an object can be passed wherever a value is expected.
  template <class T>
  AttributeValue(std::shared_ptr<T> object)
      : m_object(std::move(object)), m_kind(m_object ? &kindOf<std::remove_cv_t<T>>() : nullptr) {}

  // A new object holding `value`.
  template <class T>
  static AttributeValue make(T value) {
    return AttributeValue(std::make_shared<const T>(std::move(value)));
  }

  bool isNull() const { return !m_object; }
  explicit operator bool() const { return bool(m_object); }

  // The object as a T: the object itself when it was stored as a T, or, for
  // classes derived from `AttributeObject`, when it is a T; else nothing.
  template <class T>
  std::shared_ptr<const T> as() const {
    if (!m_object) return nullptr;
    if (m_kind == &kindOf<T>() || *m_kind->type == typeid(T)) {
      return std::static_pointer_cast<const T>(m_object);
    }
    if constexpr (std::is_base_of_v<AttributeObject, T>) {
      if (m_kind->asObject) {
        if (const T* cast = dynamic_cast<const T*>(m_kind->asObject(m_object.get()))) {
          return std::shared_ptr<const T>(m_object, cast);
        }
      }
    }
    return nullptr;
  }

  // The address of the object: what "the very same object" compares.
  const void* object() const { return m_object.get(); }

  bool isSameObject(const AttributeValue& other) const { return m_object.get() == other.m_object.get(); }

  // The same object, or two objects of one type that its operator== finds
  // equal. Two null values are equal; a null value equals no object.
  bool isEqual(const AttributeValue& other) const {
    if (isSameObject(other)) return true;
    if (!m_object || !other.m_object) return false;
    if (m_kind != other.m_kind && *m_kind->type != *other.m_kind->type) return false;
    return m_kind->equal && m_kind->equal(m_object.get(), other.m_object.get());
  }

 private:
  struct Kind {
    const std::type_info* type;
    bool (*equal)(const void*, const void*);          // null: equal only to itself
    const AttributeObject* (*asObject)(const void*);  // null: not an AttributeObject
  };

  template <class T>
  static bool equalObjects(const void* left, const void* right) {
    const T& a = *static_cast<const T*>(left);
    const T& b = *static_cast<const T*>(right);
    // Two objects of different subclasses are not equal through a base's operator==.
    if constexpr (std::is_polymorphic_v<T>) {
      if (typeid(a) != typeid(b)) return false;
    }
    return bool(a == b);
  }

  template <class T>
  static const AttributeObject* asAttributeObject(const void* object) {
    return static_cast<const AttributeObject*>(static_cast<const T*>(object));
  }

  template <class T>
  static const Kind& kindOf() {
    static const Kind kind{&typeid(T), equalityOf<T>(), objectCastOf<T>()};
    return kind;
  }

  template <class T>
  static constexpr auto equalityOf() -> bool (*)(const void*, const void*) {
    if constexpr (std::equality_comparable<T>) {
      return &equalObjects<T>;
    } else {
      return nullptr;
    }
  }

  template <class T>
  static constexpr auto objectCastOf() -> const AttributeObject* (*)(const void*) {
    if constexpr (std::is_base_of_v<AttributeObject, T>) {
      return &asAttributeObject<T>;
    } else {
      return nullptr;
    }
  }

  std::shared_ptr<const void> m_object;
  const Kind* m_kind = nullptr;
};

}  // namespace platform
