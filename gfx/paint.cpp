#include "gfx/paint.h"

#include <utility>

#include "gfx/typeface.h"

namespace gfx {

// Out of line because Ref<Typeface> needs the complete type to retain and release.
Paint::Paint() = default;
Paint::~Paint() = default;
Paint::Paint(const Paint &) = default;
Paint &Paint::operator=(const Paint &) = default;

void Paint::SetTypeface(Ref<Typeface> typeface) {
  typeface_ = std::move(typeface);
}

}  // namespace gfx
