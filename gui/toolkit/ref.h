// Reference counting of the toolkit's GUI objects: elements, views, layouts and listeners. An object
// starts with the count its class gives it (1 for an element, 2 for a view whose creator drops one),
// and the release that brings the count to zero runs the virtual destructor. Pictures, paints and
// typefaces are gfx objects and keep gfx::Ref.
#pragma once

#include <cstdint>
#include <utility>

class CRefCounted {
 public:
  CRefCounted(const CRefCounted &) = delete;
  CRefCounted &operator=(const CRefCounted &) = delete;

  void AddRef() { ++refs_; }
  // Destroys the object when this was the last reference.
  void Release();
  int32_t RefCount() const { return refs_; }

 protected:
  explicit CRefCounted(int32_t initialRefs = 1) : refs_(initialRefs) {}
  virtual ~CRefCounted() = default;

 private:
  int32_t refs_;
};

// Owns one reference to a GUI object (or none). Copying takes another reference.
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
