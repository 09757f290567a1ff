#include "alloc_failure.h"

#include <cstdlib>
#include <new>

// Every form of new and delete is replaced together, so that memory from one is always returned
// to its own partner and the sanitizer sees matching pairs.
namespace {

bool gArmed = false;
int gSkip = 0;
int gRefused = 0;

void *Allocate(std::size_t size) {
  void *p = std::malloc(size ? size : 1);
  if (!p) std::abort();
  return p;
}

void *AllocateFallibly(std::size_t size) noexcept {
  if (gArmed) {
    if (gSkip == 0) {
      ++gRefused;
      return nullptr;
    }
    --gSkip;
  }
  return std::malloc(size ? size : 1);
}

}  // namespace

void *operator new(std::size_t size) {
  return Allocate(size);
}
void *operator new[](std::size_t size) {
  return Allocate(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  return AllocateFallibly(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
  return AllocateFallibly(size);
}
void operator delete(void *p) noexcept {
  std::free(p);
}
void operator delete[](void *p) noexcept {
  std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept {
  std::free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
  std::free(p);
}

namespace gfx_test {

FailAllocations::FailAllocations(int skip) {
  gArmed = true;
  gSkip = skip;
  gRefused = 0;
}

FailAllocations::~FailAllocations() {
  gArmed = false;
}

int FailAllocations::Refused() const {
  return gRefused;
}

}  // namespace gfx_test
