// Fallible storage for plain records: every growth can fail, and a failure leaves the old contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace gfx {

// A heap block of `count` records with no constructor run; null when the allocation fails or the
// byte size would overflow.
template <typename T>
T *AllocateArray(size_t count) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (count == 0 || count > SIZE_MAX / sizeof(T)) return nullptr;
  return static_cast<T *>(::operator new(count * sizeof(T), std::nothrow));
}
template <typename T>
void FreeArray(T *block) {
  ::operator delete(static_cast<void *>(block));
}

// A growable array of trivially copyable records.
template <typename T>
class Array {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  Array() = default;
  Array(const Array &) = delete;
  Array &operator=(const Array &) = delete;
  Array(Array &&other) noexcept
      : items_(std::exchange(other.items_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  Array &operator=(Array &&other) noexcept {
    std::swap(items_, other.items_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  ~Array() { FreeArray(items_); }

  bool Reserve(size_t capacity) {
    if (capacity <= capacity_) return true;
    T *grown = AllocateArray<T>(capacity);
    if (!grown) return false;
    if (size_) __builtin_memcpy(static_cast<void *>(grown), items_, size_ * sizeof(T));
    FreeArray(items_);
    items_ = grown;
    capacity_ = capacity;
    return true;
  }
  bool Push(const T &item) {
    if (size_ == capacity_ && !Reserve(capacity_ < 8 ? 8 : capacity_ * 2)) return false;
    items_[size_++] = item;
    return true;
  }
  // Grows to `size` records; new records are zero-filled.
  bool Resize(size_t size) {
    if (!Reserve(size)) return false;
    if (size > size_) __builtin_memset(static_cast<void *>(items_ + size_), 0, (size - size_) * sizeof(T));
    size_ = size;
    return true;
  }
  void Pop() { --size_; }
  void Clear() { size_ = 0; }

  T *begin() { return items_; }
  T *end() { return items_ + size_; }
  const T *begin() const { return items_; }
  const T *end() const { return items_ + size_; }
  T &operator[](size_t i) { return items_[i]; }
  const T &operator[](size_t i) const { return items_[i]; }
  T &Back() { return items_[size_ - 1]; }
  T *Data() { return items_; }
  const T *Data() const { return items_; }
  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }

 private:
  T *items_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace gfx
