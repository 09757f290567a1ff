// The bitmap cache: pictures decoded once and kept for the session, found by path, by image id and
// by 16-byte key. A failed load caches nothing and hands out the placeholder (which may be null).
#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "gfx/png_decoder.h"
#include "gui/toolkit/compositor.h"
#include "gui/toolkit/file_stream_port.h"
#include "protocols/image_set.h"
#include "runtime/abort.h"
#include "runtime/services.h"
#include "uefi/firmware_volume.h"

// Hash bookkeeping is small: running out of memory there is a logged stop.
#define uthash_fatal(message) VornAbort(message)
#include <uthash.h>

namespace {

constexpr UINTN kMaxPathChars = 255;
// Ids of the two picture series: each id is a variant of the series, numbered from its first id.
struct PictureSeries {
  UINT16 first;
  UINT16 last;
};
constexpr PictureSeries kPictureSeries[] = {{2385, 2414}, {2415, 2444}};
constexpr CHAR16 kPlaceholderPath[] = u"file://invalid.png";

struct PathEntry {
  CHAR16 path[kMaxPathChars + 1];
  gfx::Bitmap *bitmap;
  UT_hash_handle hh;
};
struct IdEntry {
  UINT16 id;
  gfx::Bitmap *bitmap;
  UT_hash_handle hh;
};
struct KeyEntry {
  EFI_GUID key;
  gfx::Bitmap *bitmap;
  UT_hash_handle hh;
};

PathEntry *gByPath = nullptr;
IdEntry *gById = nullptr;
KeyEntry *gByKey = nullptr;
gfx::Bitmap *gPlaceholder = nullptr;
bool gPlaceholderTried = false;

UINTN PathLength(const CHAR16 *path) {
  UINTN n = 0;
  while (path[n] != 0) ++n;
  return n;
}

// A decoded picture from bytes or a stream, or null when they hold no picture we can read.
template <typename Source>
gfx::Bitmap *Decode(Source &&source) {
  auto *bitmap = new (std::nothrow) gfx::Bitmap;
  if (bitmap == nullptr) return nullptr;
  if (gfx::PngDecoder::Decode(source, bitmap) != gfx::DecodeResult::kOk) {
    delete bitmap;
    return nullptr;
  }
  return bitmap;
}

// A table entry for a picture; the caller fills in the key.
template <typename Entry>
Entry *NewEntry(gfx::Bitmap *bitmap) {
  auto *entry = new (std::nothrow) Entry{};
  if (entry == nullptr) VornAbort("bitmap cache: out of memory");
  entry->bitmap = bitmap;
  return entry;
}

// Empties a table and frees its pictures.
template <typename Entry>
void FreeTable(Entry *&table) {
  Entry *entry = nullptr;
  Entry *next = nullptr;
  HASH_ITER(hh, table, entry, next) {
    HASH_DEL(table, entry);
    delete entry->bitmap;
    delete entry;
  }
}

gfx::Bitmap *LoadPath(const CHAR16 *path) {
  if (&OpenPortFileStream == nullptr) return nullptr;
  gfx::Ref<gfx::Stream> stream = OpenPortFileStream(path);
  return stream ? Decode(*stream) : nullptr;
}

// The image-set driver keeps owning what it hands out. Data and size must both be there: a null
// pointer with a size is no picture.
gfx::Bitmap *LoadImageSetPicture(const EFI_GUID &set, UINT16 id) {
  IMAGE_SET_PROTOCOL *images = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&gImageSetProtocolGuid, nullptr, reinterpret_cast<VOID **>(&images))) ||
      images == nullptr) {
    return nullptr;
  }
  VOID *data = nullptr;
  UINTN size = 0;
  const PictureSeries *series = nullptr;
  for (const PictureSeries &candidate : kPictureSeries) {
    if (id >= candidate.first && id <= candidate.last) series = &candidate;
  }
  const EFI_STATUS status =
      series != nullptr ? images->GetImageVariant(&set, id, kImageSetVariantSeries, id - series->first, &data, &size)
                        : images->GetImage(&set, id, &data, &size);
  if (EFI_ERROR(status) || data == nullptr || size == 0) return nullptr;
  return Decode(std::span<const uint8_t>(static_cast<const uint8_t *>(data), size));
}

// The raw section of the firmware file of that name, from whichever volume has it.
gfx::Bitmap *LoadFirmwareFilePicture(const EFI_GUID &name) {
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiFirmwareVolume2ProtocolGuid, nullptr, &count, &handles))) {
    return nullptr;
  }
  gfx::Bitmap *bitmap = nullptr;
  for (UINTN i = 0; i < count && bitmap == nullptr; ++i) {
    EFI_FIRMWARE_VOLUME2_PROTOCOL *fv = nullptr;
    if (EFI_ERROR(gBS->HandleProtocol(handles[i], &gEfiFirmwareVolume2ProtocolGuid, reinterpret_cast<VOID **>(&fv)))) {
      continue;
    }
    VOID *data = nullptr;
    UINTN size = 0;
    UINT32 authentication = 0;
    if (EFI_ERROR(fv->ReadSection(fv, &name, EFI_SECTION_RAW, 0, &data, &size, &authentication))) continue;
    if (data != nullptr && size != 0)
      bitmap = Decode(std::span<const uint8_t>(static_cast<const uint8_t *>(data), size));
    if (data != nullptr) gBS->FreePool(data);
    if (bitmap == nullptr) break;  // the file was found but is no picture
  }
  gBS->FreePool(handles);
  return bitmap;
}

}  // namespace

const gfx::Bitmap *GetPlaceholderBitmap() {
  if (!gPlaceholderTried) {
    gPlaceholderTried = true;
    gPlaceholder = LoadPath(kPlaceholderPath);
  }
  return gPlaceholder;
}

// Paths of more than 255 characters are not cached: they are loaded, and refused, every time.
const gfx::Bitmap *GetBitmapByPath(const gfx::Bitmap *placeholder, const CHAR16 *path) {
  if (path == nullptr) return placeholder;
  const UINTN length = PathLength(path);
  if (length > kMaxPathChars) return placeholder;
  PathEntry *entry = nullptr;
  HASH_FIND(hh, gByPath, path, length * sizeof(CHAR16), entry);
  if (entry != nullptr) return entry->bitmap;
  gfx::Bitmap *bitmap = LoadPath(path);
  if (bitmap == nullptr) return placeholder;
  entry = NewEntry<PathEntry>(bitmap);
  std::memcpy(entry->path, path, length * sizeof(CHAR16));
  HASH_ADD_KEYPTR(hh, gByPath, entry->path, length * sizeof(CHAR16), entry);
  return bitmap;
}

// The cache keys pictures by their 16-bit id alone: there is one image set.
const gfx::Bitmap *GetBitmapByIdOrGuid(const gfx::Bitmap *placeholder, const EFI_GUID &guid, UINT16 id) {
  if (id != 0) {
    IdEntry *entry = nullptr;
    HASH_FIND(hh, gById, &id, sizeof(id), entry);
    if (entry != nullptr) return entry->bitmap;
    gfx::Bitmap *bitmap = LoadImageSetPicture(guid, id);
    if (bitmap == nullptr) return placeholder;
    entry = NewEntry<IdEntry>(bitmap);
    entry->id = id;
    HASH_ADD(hh, gById, id, sizeof(entry->id), entry);
    return bitmap;
  }
  KeyEntry *entry = nullptr;
  HASH_FIND(hh, gByKey, &guid, sizeof(EFI_GUID), entry);
  if (entry != nullptr) return entry->bitmap;
  gfx::Bitmap *bitmap = LoadFirmwareFilePicture(guid);
  if (bitmap == nullptr) return placeholder;
  entry = NewEntry<KeyEntry>(bitmap);
  entry->key = guid;
  HASH_ADD(hh, gByKey, key, sizeof(EFI_GUID), entry);
  return bitmap;
}

// The caller's pixels replace whatever was stored under the key. Nothing is stored when the
// pixels do not fill width x height.
const gfx::Bitmap *PutBitmapFromMemory(const gfx::Bitmap *placeholder, const void *pixels, UINTN size, INT32 width,
                                       INT32 height, const EFI_GUID &key) {
  if (pixels == nullptr || size == 0) return placeholder;
  auto *bitmap = new (std::nothrow) gfx::Bitmap;
  if (bitmap == nullptr) return placeholder;
  if (!bitmap->Allocate(width, height) || !bitmap->CopyPixelsFrom(pixels, size)) {
    delete bitmap;
    return placeholder;
  }
  KeyEntry *entry = nullptr;
  HASH_FIND(hh, gByKey, &key, sizeof(EFI_GUID), entry);
  if (entry != nullptr) {
    // Elements may still show the old picture: it changes in place, so none of them keeps a freed one.
    *entry->bitmap = std::move(*bitmap);
    delete bitmap;
    return entry->bitmap;
  }
  entry = NewEntry<KeyEntry>(bitmap);
  entry->key = key;
  HASH_ADD(hh, gByKey, key, sizeof(EFI_GUID), entry);
  return bitmap;
}

void FreeBitmapCache() {
  FreeTable(gByPath);
  FreeTable(gById);
  FreeTable(gByKey);
  delete gPlaceholder;
  gPlaceholder = nullptr;
  gPlaceholderTried = false;
}
