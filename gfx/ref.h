// Reference counting for the objects that paints and caches share: shaders, filters, typefaces,
// streams and glyph strikes. An object starts with one reference, which the first Ref adopts.
// Ref holds any class with AddRef and Release, so the toolkit's GUI objects use the same holder.
#pragma once

#include <cstdint>
#include <utility>

namespace gfx {

class RefCounted {
 public:
  RefCounted(const RefCounted &) = delete;
  RefCounted &operator=(const RefCounted &) = delete;

  void AddRef() const { ++refs_; }
  void Release() const {
    if (--refs_ == 0) delete this;
  }
  int32_t RefCount() const { return refs_; }

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;

 private:
  mutable int32_t refs_ = 1;
};

// Owns one reference to a counted object (or none). Copying takes another reference.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(decltype(nullptr)) {}
  Ref(const Ref &other) : object_(other.object_) { AddRefIf(object_); }
  Ref(Ref &&other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  template <typename U>
  Ref(const Ref<U> &other) : object_(other.Get()) {
    AddRefIf(object_);
  }
  ~Ref() { ReleaseIf(object_); }

  Ref &operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  // Takes over a reference the caller already holds (the one a new object starts with).
  static Ref Adopt(T *object) {
    Ref ref;
    ref.object_ = object;
    return ref;
  }
  // Takes a further reference, so that the object outlives whatever the holder calls.
  static Ref Share(T *object) {
    AddRefIf(object);
    return Adopt(object);
  }
  // Gives the reference back to the caller without releasing it.
  T *Leak() { return std::exchange(object_, nullptr); }

  T *Get() const { return object_; }
  T *operator->() const { return object_; }
  T &operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const Ref &other) const { return object_ == other.object_; }

 private:
  static void AddRefIf(T *object) {
    if (object) object->AddRef();
  }
  static void ReleaseIf(T *object) {
    if (object) object->Release();
  }

  T *object_ = nullptr;
};

}  // namespace gfx
