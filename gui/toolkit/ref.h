// Reference counting of the toolkit's GUI objects: elements, views, layouts and listeners. An object
// starts with the count its class gives it (1 for an element, 2 for a view whose creator drops one),
// and the release that brings the count to zero runs the virtual destructor. Pictures, paints and
// typefaces are gfx objects with a count of their own; both kinds are held by gfx::Ref.
#pragma once

#include <cstdint>

#include "gfx/ref.h"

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

// The holder of one reference to a GUI object (or none): the same holder as the gfx objects'.
template <typename T>
using Ref = gfx::Ref<T>;
