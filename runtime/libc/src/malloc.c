// The C libraries' heap, on the runtime's pool. Pool blocks are only 8-byte aligned and do not know their size, so
// each block carries a small header just before the address handed out: the caller's size and the pool block.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "vorn_libc.h"

enum { kAlignment = 16 };

typedef struct {
  size_t size;
  void *pool_block;
} BlockHeader;

_Static_assert(sizeof(BlockHeader) == kAlignment, "the header fills exactly one alignment step");

static BlockHeader *HeaderOf(void *pointer) {
  return (BlockHeader *)pointer - 1;
}

void *malloc(size_t size) {
  // Room for the header and for moving an 8-byte aligned pool block up to the next 16-byte boundary.
  const size_t overhead = sizeof(BlockHeader) + kAlignment - 1;
  if (size > SIZE_MAX - overhead) return NULL;
  void *pool_block = VornPoolAllocate(size + overhead);
  if (pool_block == NULL) return NULL;
  const uintptr_t start = (uintptr_t)pool_block + sizeof(BlockHeader);
  void *pointer = (void *)((start + kAlignment - 1) & ~(uintptr_t)(kAlignment - 1));
  BlockHeader *header = HeaderOf(pointer);
  header->size = size;
  header->pool_block = pool_block;
  return pointer;
}

void free(void *pointer) {
  if (pointer == NULL) return;
  VornPoolFree(HeaderOf(pointer)->pool_block);
}

void *calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return NULL;
  void *pointer = malloc(count * size);
  if (pointer != NULL) memset(pointer, 0, count * size);
  return pointer;
}

// On failure the old block stays as it was, as the standard requires.
void *realloc(void *pointer, size_t size) {
  if (pointer == NULL) return malloc(size);
  const size_t old_size = HeaderOf(pointer)->size;
  void *moved = malloc(size);
  if (moved == NULL) return NULL;
  memcpy(moved, pointer, old_size < size ? old_size : size);
  free(pointer);
  return moved;
}
