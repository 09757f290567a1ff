#include "runtime/memory.h"

#include <new>

#include "runtime/abort.h"
#include "runtime/services.h"

extern "C" void *VornPoolAllocate(size_t size) {
  if (gBS == nullptr) return nullptr;
  VOID *memory = nullptr;
  if (EFI_ERROR(gBS->AllocatePool(EfiBootServicesData, size == 0 ? 1 : size, &memory))) return nullptr;
  return memory;
}

extern "C" void VornPoolFree(void *pointer) {
  if (pointer != nullptr && gBS != nullptr) gBS->FreePool(pointer);
}

#ifndef VORN_HOST
// The tag object of new (std::nothrow), which the C++ library would otherwise supply.
namespace std {
const nothrow_t nothrow{};
}  // namespace std

// The firmware's global new and delete sit on the pool. Plain new is for small bookkeeping: exhaustion there is one
// logged stop. Anything sized by outside data uses new (std::nothrow) or the pool helpers above.
namespace {

// Pool memory is 8-byte aligned; stricter alignments keep the original pointer just before the block.
void *AllocateAligned(size_t size, size_t alignment) {
  if (alignment <= 8) return VornPoolAllocate(size);
  const size_t padded = size + alignment + sizeof(void *);
  if (padded < size) return nullptr;
  auto *raw = static_cast<UINT8 *>(VornPoolAllocate(padded));
  if (raw == nullptr) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(void *);
  const uintptr_t aligned = (start + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
  reinterpret_cast<void **>(aligned)[-1] = raw;
  return reinterpret_cast<void *>(aligned);
}

void FreeAligned(void *pointer, size_t alignment) {
  if (pointer == nullptr) return;
  if (alignment <= 8) {
    VornPoolFree(pointer);
    return;
  }
  VornPoolFree(static_cast<void **>(pointer)[-1]);
}

void *AllocateOrStop(size_t size, size_t alignment) {
  void *memory = AllocateAligned(size, alignment);
  if (memory == nullptr) VornAbort("out of pool memory");
  return memory;
}

}  // namespace

void *operator new(size_t size) {
  return AllocateOrStop(size, 8);
}
void *operator new[](size_t size) {
  return AllocateOrStop(size, 8);
}
void *operator new(size_t size, const std::nothrow_t &) noexcept {
  return AllocateAligned(size, 8);
}
void *operator new[](size_t size, const std::nothrow_t &) noexcept {
  return AllocateAligned(size, 8);
}
void *operator new(size_t size, std::align_val_t align) {
  return AllocateOrStop(size, static_cast<size_t>(align));
}
void *operator new[](size_t size, std::align_val_t align) {
  return AllocateOrStop(size, static_cast<size_t>(align));
}
void *operator new(size_t size, std::align_val_t align, const std::nothrow_t &) noexcept {
  return AllocateAligned(size, static_cast<size_t>(align));
}
void *operator new[](size_t size, std::align_val_t align, const std::nothrow_t &) noexcept {
  return AllocateAligned(size, static_cast<size_t>(align));
}

void operator delete(void *pointer) noexcept {
  VornPoolFree(pointer);
}
void operator delete[](void *pointer) noexcept {
  VornPoolFree(pointer);
}
void operator delete(void *pointer, size_t) noexcept {
  VornPoolFree(pointer);
}
void operator delete[](void *pointer, size_t) noexcept {
  VornPoolFree(pointer);
}
void operator delete(void *pointer, std::align_val_t align) noexcept {
  FreeAligned(pointer, static_cast<size_t>(align));
}
void operator delete[](void *pointer, std::align_val_t align) noexcept {
  FreeAligned(pointer, static_cast<size_t>(align));
}
void operator delete(void *pointer, size_t, std::align_val_t align) noexcept {
  FreeAligned(pointer, static_cast<size_t>(align));
}
void operator delete[](void *pointer, size_t, std::align_val_t align) noexcept {
  FreeAligned(pointer, static_cast<size_t>(align));
}
#endif
