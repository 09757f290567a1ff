#include "gfx/stream.h"

#include <new>

namespace gfx {

Ref<MemoryStream> MemoryStream::Make(std::span<const uint8_t> bytes) {
  return Ref<MemoryStream>::Adopt(new (std::nothrow) MemoryStream(bytes));
}

bool MemoryStream::Rewind() {
  position_ = 0;
  return true;
}

size_t MemoryStream::Read(void *buffer, size_t count) {
  if (count == 0 || count > bytes_.size() - position_) return 0;
  if (buffer) __builtin_memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  return count;
}

bool MemoryStream::Skip(size_t count) {
  if (count > bytes_.size() - position_) return false;
  position_ += count;
  return true;
}

}  // namespace gfx
