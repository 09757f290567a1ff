// Pool memory for the whole driver: raw allocation for C libraries, owning pointers for our own code.
// Pool memory is always EfiBootServicesData; buffers sized by outside data are allocated fallibly (null on failure).
#pragma once

#include <cstddef>
#include <memory>

#include "uefi/base.h"

extern "C" {
// Null on failure. The C libraries' malloc family sits on these.
void *VornPoolAllocate(size_t size);
void VornPoolFree(void *pointer);
}

// Frees pool memory when an owner goes out of scope.
struct PoolDeleter {
  void operator()(void *pointer) const { VornPoolFree(pointer); }
};

template <typename T>
using PoolPtr = std::unique_ptr<T, PoolDeleter>;

// A zero-filled pool buffer of `size` bytes viewed as T, or null when the pool is exhausted.
template <typename T = UINT8>
PoolPtr<T> AllocateZeroed(size_t size) {
  void *memory = VornPoolAllocate(size);
  if (memory == nullptr) return PoolPtr<T>();
  __builtin_memset(memory, 0, size);
  return PoolPtr<T>(static_cast<T *>(memory));
}

// An owned byte buffer with its length, for data read from variables, files and sections.
class PoolBuffer {
 public:
  PoolBuffer() = default;
  static PoolBuffer Allocate(size_t size) {
    PoolBuffer buffer;
    buffer.data_ = AllocateZeroed<UINT8>(size == 0 ? 1 : size);
    buffer.size_ = buffer.data_ ? size : 0;
    return buffer;
  }
  // Takes over a pool allocation made elsewhere (a firmware service's output buffer, say).
  static PoolBuffer Adopt(void *memory, size_t size) {
    PoolBuffer buffer;
    buffer.data_.reset(static_cast<UINT8 *>(memory));
    buffer.size_ = memory != nullptr ? size : 0;
    return buffer;
  }

  explicit operator bool() const { return data_ != nullptr; }
  UINT8 *Data() { return data_.get(); }
  const UINT8 *Data() const { return data_.get(); }
  size_t Size() const { return size_; }
  // Gives the allocation up to a caller that frees it with FreePool.
  UINT8 *Release() {
    size_ = 0;
    return data_.release();
  }

 private:
  PoolPtr<UINT8> data_;
  size_t size_ = 0;
};
