// Makes the fallible allocations (operator new with std::nothrow) of a test fail on demand, so the
// out-of-memory paths of the 2D layer can be exercised.
#pragma once

namespace gfx_test {

// The next `skip` fallible allocations succeed, every later one fails until the scope ends.
class FailAllocations {
 public:
  explicit FailAllocations(int skip = 0);
  ~FailAllocations();
  FailAllocations(const FailAllocations &) = delete;
  FailAllocations &operator=(const FailAllocations &) = delete;
  // How many fallible allocations were refused so far.
  int Refused() const;
};

}  // namespace gfx_test
