// The setup bridge's working cache as the fan tests hold it: the variables the fan pages read and
// write live in gCache, and gBridge finds them there, so every stored byte is the test's to see.
#pragma once

#include <string>
#include <vector>

#include "protocols/setup_bridge.h"

namespace fans_test {

struct CachedVariable {
  std::u16string Name;
  std::vector<UINT8> Bytes;
};
extern std::vector<CachedVariable> gCache;

// Only its variable lookup is there; it answers from gCache, for the setup variable GUID alone.
extern SETUP_BRIDGE_PROTOCOL gBridge;

// The bytes of a cached variable; a test failure (and an empty buffer) for a name not in the cache.
std::vector<UINT8> &Cached(const std::u16string &name);

}  // namespace fans_test
