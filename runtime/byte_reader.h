// Bounded readers and writers over byte buffers. Every format that comes from outside (variables, files, sections,
// packets) is read through ByteReader: a read past the end yields zeros and makes Ok() false for good, so a parser
// reads all its fields and checks once.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>

#include "uefi/base.h"

class ByteReader {
 public:
  explicit ByteReader(std::span<const UINT8> bytes) : bytes_(bytes) {}
  ByteReader(const void *data, size_t size) : bytes_(static_cast<const UINT8 *>(data), data != nullptr ? size : 0) {}

  bool Ok() const { return ok_; }
  size_t Offset() const { return offset_; }
  size_t Remaining() const { return ok_ ? bytes_.size() - offset_ : 0; }
  bool AtEnd() const { return Remaining() == 0; }

  UINT8 U8() { return Little<UINT8>(); }
  UINT16 U16() { return Little<UINT16>(); }
  UINT32 U32() { return Little<UINT32>(); }
  UINT64 U64() { return Little<UINT64>(); }
  // Network byte order.
  UINT16 U16BE() { return Big<UINT16>(); }
  UINT32 U32BE() { return Big<UINT32>(); }

  EFI_GUID Guid() {
    EFI_GUID guid{};
    std::span<const UINT8> raw = Bytes(sizeof(guid));
    if (!raw.empty()) std::memcpy(&guid, raw.data(), sizeof(guid));
    return guid;
  }

  // The next `count` bytes; empty (and not Ok) when fewer remain.
  std::span<const UINT8> Bytes(size_t count) {
    if (!Take(count)) return {};
    return bytes_.subspan(offset_ - count, count);
  }

  // A NUL-terminated UCS-2 string: the characters' bytes without the terminator, which is consumed. Fails when no
  // terminator lies inside the buffer.
  std::span<const UINT8> Ucs2String() {
    if (!ok_) return {};
    for (size_t at = offset_; at + 1 < bytes_.size(); at += 2) {
      if (bytes_[at] == 0 && bytes_[at + 1] == 0) {
        std::span<const UINT8> text = bytes_.subspan(offset_, at - offset_);
        offset_ = at + 2;
        return text;
      }
    }
    ok_ = false;
    return {};
  }

  // Everything not yet read.
  std::span<const UINT8> Rest() {
    if (!ok_) return {};
    std::span<const UINT8> rest = bytes_.subspan(offset_);
    offset_ = bytes_.size();
    return rest;
  }

  void Skip(size_t count) { Take(count); }
  // Moves to an absolute offset inside the buffer (offsets in a header point elsewhere in the same buffer).
  void Seek(size_t offset) {
    if (offset > bytes_.size()) ok_ = false;
    if (ok_) offset_ = offset;
  }
  // Marks the input bad for a reason of the caller's (a field out of range, a wrong signature).
  void Fail() { ok_ = false; }

 private:
  bool Take(size_t count) {
    if (!ok_ || count > bytes_.size() - offset_) {
      ok_ = false;
      return false;
    }
    offset_ += count;
    return true;
  }
  template <typename T>
  T Little() {
    if (!Take(sizeof(T))) return 0;
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
      value |= static_cast<T>(static_cast<T>(bytes_[offset_ - sizeof(T) + i]) << (8 * i));
    return value;
  }
  template <typename T>
  T Big() {
    if (!Take(sizeof(T))) return 0;
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value = static_cast<T>((value << 8) | bytes_[offset_ - sizeof(T) + i]);
    return value;
  }

  std::span<const UINT8> bytes_;
  size_t offset_ = 0;
  bool ok_ = true;
};

// The writing twin: fills a caller's buffer; a write that does not fit makes Ok() false and writes nothing more.
class ByteWriter {
 public:
  explicit ByteWriter(std::span<UINT8> bytes) : bytes_(bytes) {}

  bool Ok() const { return ok_; }
  size_t Offset() const { return offset_; }
  std::span<const UINT8> Written() const { return std::span<const UINT8>(bytes_.data(), offset_); }

  void U8(UINT8 value) { Little(value); }
  void U16(UINT16 value) { Little(value); }
  void U32(UINT32 value) { Little(value); }
  void U64(UINT64 value) { Little(value); }
  void U16BE(UINT16 value) { Big(value); }
  void U32BE(UINT32 value) { Big(value); }
  void Guid(const EFI_GUID &guid) {
    Bytes(std::span<const UINT8>(reinterpret_cast<const UINT8 *>(&guid), sizeof(guid)));
  }
  void Bytes(std::span<const UINT8> data) {
    if (!Room(data.size())) return;
    if (!data.empty()) std::memcpy(bytes_.data() + offset_, data.data(), data.size());
    offset_ += data.size();
  }
  void Zeros(size_t count) {
    if (!Room(count)) return;
    std::memset(bytes_.data() + offset_, 0, count);
    offset_ += count;
  }
  // Writes at an earlier offset (a length field filled in once the body is known).
  void PatchU16BE(size_t at, UINT16 value) {
    if (at + 2 > offset_) {
      ok_ = false;
      return;
    }
    bytes_[at] = static_cast<UINT8>(value >> 8);
    bytes_[at + 1] = static_cast<UINT8>(value);
  }

 private:
  bool Room(size_t count) {
    if (!ok_ || count > bytes_.size() - offset_) ok_ = false;
    return ok_;
  }
  template <typename T>
  void Little(T value) {
    if (!Room(sizeof(T))) return;
    for (size_t i = 0; i < sizeof(T); ++i) bytes_[offset_++] = static_cast<UINT8>(value >> (8 * i));
  }
  template <typename T>
  void Big(T value) {
    if (!Room(sizeof(T))) return;
    for (size_t i = sizeof(T); i > 0; --i) bytes_[offset_++] = static_cast<UINT8>(value >> (8 * (i - 1)));
  }

  std::span<UINT8> bytes_;
  size_t offset_ = 0;
  bool ok_ = true;
};
