// Byte sources for typefaces and pictures. The toolkit's file port implements Stream over files on
// the volumes; MemoryStream reads bytes that someone else keeps alive, without copying them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/ref.h"

namespace gfx {

class Stream : public RefCounted {
 public:
  // Back to the first byte; false when the source cannot go back.
  virtual bool Rewind() = 0;
  // Copies exactly `count` bytes and returns `count`, or returns 0 and copies nothing useful when
  // fewer remain or the source fails. A short read is never reported as a success.
  virtual size_t Read(void *buffer, size_t count) = 0;
  // Moves forward by `count` bytes; false (position unchanged) past the end.
  virtual bool Skip(size_t count) = 0;
  virtual size_t Length() const = 0;
  // The bytes themselves when the whole stream lies in memory, which lets readers skip copying.
  virtual std::span<const uint8_t> Memory() const { return {}; }
};

class MemoryStream final : public Stream {
 public:
  // The bytes must outlive the stream and every object made from it.
  static Ref<MemoryStream> Make(std::span<const uint8_t> bytes);

  bool Rewind() override;
  size_t Read(void *buffer, size_t count) override;
  bool Skip(size_t count) override;
  size_t Length() const override { return bytes_.size(); }
  std::span<const uint8_t> Memory() const override { return bytes_; }
  size_t Position() const { return position_; }

 private:
  explicit MemoryStream(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

}  // namespace gfx
