// Links every third-party library with the firmware's C library into a freestanding image, the way the driver is
// linked, so that a C function a library needs and nobody provides fails the build here. Nothing here runs; the
// entry point only has to reach each part of every library that the driver uses. It is compiled with the usual
// C++ headers, as the driver's own code is.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_BITMAP_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include FT_SYNTHESIS_H
#include <bearssl.h>
#include <vorn_rsa_verify.h>
#include <lzma.h>
#include <png.h>
// The driver stops on exhaustion inside a hash table rather than exiting, which firmware cannot do.
#define uthash_fatal(message) VornAbort(message)
#include <uthash.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

// The runtime's pool, reduced to a bump allocator over a static arena for this image alone.
namespace {
alignas(16) unsigned char gArena[1 << 20];
// Bytes handed out so far. It grows in steps of 16, which keeps each block as aligned as the arena
// itself.
size_t gUsed;
}  // namespace

extern "C" void *VornPoolAllocate(size_t size) {
  // Rounds up to a multiple of 16: 1 becomes 16, 17 becomes 32, and 0 stays 0 and takes no space.
  const size_t rounded = (size + 15) & ~static_cast<size_t>(15);
  // Compares with the space left instead of adding to gUsed, so the check itself cannot overflow.
  if (rounded > sizeof(gArena) - gUsed) return nullptr;
  void *block = gArena + gUsed;
  gUsed += rounded;
  return block;
}
// Blocks are not given back, so the arena only fills up; free and delete need no more than a
// symbol to link to.
extern "C" void VornPoolFree(void *) {}
extern "C" [[noreturn]] void VornAbort(const char *) {
  // hlt returns after an interrupt, so the loop is what keeps the promise of not returning.
  for (;;) __asm__ volatile("hlt");
}
void *operator new(size_t size) {
  return VornPoolAllocate(size);
}
void operator delete(void *pointer) noexcept {
  VornPoolFree(pointer);
}
// The compiler calls this sized form where it knows the object's size, so both forms have to exist
// for the link.
void operator delete(void *pointer, size_t) noexcept {
  VornPoolFree(pointer);
}

namespace {

// Inputs the compiler cannot see through, so that no call below is folded away.
volatile const unsigned char *gInput;
volatile size_t gInputSize;
volatile double gNumber;

int Fonts() {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0) return 1;
  // The const_cast drops volatile, because the library takes a plain pointer. The face reads from
  // this memory for as long as it is open.
  if (FT_New_Memory_Face(library, const_cast<const FT_Byte *>(gInput), static_cast<FT_Long>(gInputSize), 0, &face))
    return 1;
  // Width 0 means the same as the height, so this asks for 16 by 16 pixels.
  FT_Set_Pixel_Sizes(face, 0, 16);
  FT_Load_Char(face, 'A', FT_LOAD_NO_HINTING);
  FT_GlyphSlot_Embolden(face->glyph);
  FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
  FT_Bitmap converted;
  FT_Bitmap_Init(&converted);
  FT_Bitmap_Convert(library, &face->glyph->bitmap, &converted, 1);
  FT_Bitmap_Done(library, &converted);
  FT_Glyph glyph;
  // FT_Get_Glyph makes a copy apart from the face's slot, which is why it needs its own
  // FT_Done_Glyph.
  FT_Get_Glyph(face->glyph, &glyph);
  FT_Stroker stroker;
  FT_Stroker_New(library, &stroker);
  FT_Stroker_Set(stroker, 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
  // The final 1 here and in FT_Glyph_To_Bitmap destroys the glyph passed in and puts the new one
  // in its place, so one FT_Done_Glyph at the end is enough.
  FT_Glyph_Stroke(&glyph, stroker, 1);
  FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1);
  FT_Done_Glyph(glyph);
  FT_Stroker_Done(stroker);
  FT_Outline outline;
  FT_Outline_New(library, 8, 2, &outline);
  FT_BBox box;
  FT_Outline_Get_BBox(&outline, &box);
  // The outline, like the face after it, is released while the library it was made from still
  // exists.
  FT_Outline_Done(library, &outline);
  FT_Done_Face(face);
  return FT_Done_FreeType(library);
}

void ReadFromInput(png_structp png, png_bytep data, size_t length) {
  // Both messages end in png_error, which does not return: control goes back to the setjmp in
  // Pictures. The condition only puts the parameters to use.
  png_error(png, length > gInputSize || data == nullptr ? "short" : "read");
}

int Pictures() {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Has to come before the first call that can fail, since libpng reports errors by jumping here
  // with a nonzero result.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 1;
  }
  png_set_read_fn(png, nullptr, ReadFromInput);
  png_read_info(png, info);
  // Together the four transforms turn palette, grey and 16-bit pictures into 8-bit RGBA, with 0xFF
  // as alpha where the picture has none.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Must follow the transforms, so that info describes the converted rows and not those stored in
  // the picture.
  png_read_update_info(png, info);
  std::vector<png_bytep> rows(png_get_image_height(png, info));
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);

  png_image image{};
  // The simplified API refuses an image whose version is not set.
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&image, const_cast<const unsigned char *>(gInput), gInputSize);
  png_image_finish_read(&image, nullptr, nullptr, 0, nullptr);
  png_image_free(&image);

  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop write_info = png_create_info_struct(writer);
  png_set_IHDR(writer, write_info, 1, 1, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(writer, write_info);
  png_write_row(writer, const_cast<png_bytep>(gInput));
  png_write_end(writer, nullptr);
  png_destroy_write_struct(&writer, &write_info);
  return 0;
}

int Compression() {
  unsigned char out[64];
  z_stream stream{};
  // Negative window bits select raw deflate, with no zlib header or checksum. uncompress below
  // covers the form that has them.
  inflateInit2(&stream, -MAX_WBITS);
  stream.next_in = const_cast<Bytef *>(gInput);
  stream.avail_in = static_cast<uInt>(gInputSize);
  stream.next_out = out;
  stream.avail_out = sizeof(out);
  inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
  // Goes in as the room in out and comes back as the number of bytes written.
  uLongf length = sizeof(out);
  uncompress(out, &length, const_cast<const Bytef *>(gInput), gInputSize);
  int sum = static_cast<int>(crc32(0, out, sizeof(out)) + adler32(1, out, sizeof(out)));

  lzma_stream lzma = LZMA_STREAM_INIT;
  // Reads the .lzma format with its own header; UINT64_MAX sets no memory limit.
  sum += lzma_alone_decoder(&lzma, UINT64_MAX);
  lzma.next_in = const_cast<const uint8_t *>(gInput);
  lzma.avail_in = gInputSize;
  lzma.next_out = out;
  lzma.avail_out = sizeof(out);
  sum += lzma_code(&lzma, LZMA_FINISH);
  lzma_end(&lzma);
  lzma_options_lzma options{};
  // A raw stream has no header, so the dictionary size (64 KiB here) and the literal and position
  // bits have to come from the caller. The LZMA_VLI_UNKNOWN entry ends the filter list.
  options.dict_size = 1 << 16;
  options.lc = 3;
  options.pb = 2;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  sum += lzma_raw_decoder(&lzma, filters);
  lzma_end(&lzma);
  size_t in_position = 0, out_position = 0;
  sum += lzma_raw_buffer_decode(filters, nullptr, const_cast<const uint8_t *>(gInput), &in_position, gInputSize, out,
                                &out_position, sizeof(out));
  return sum;
}

int Signatures() {
  unsigned char digest[br_sha256_SIZE];
  br_sha256_context sha;
  br_sha256_init(&sha);
  br_sha256_update(&sha, const_cast<const unsigned char *>(gInput), gInputSize);
  br_sha256_out(&sha, digest);
  br_rsa_public_key key{};
  unsigned char expected[br_sha256_SIZE];
  // Despite its name, expected is an output: BearSSL writes the digest it recovers there and
  // compares nothing.
  int ok = br_rsa_pkcs1_vrfy_get_default()(const_cast<const unsigned char *>(gInput), gInputSize, BR_HASH_OID_SHA256,
                                           sizeof(expected), &key, expected);
  ok += VornRsaPssVerify(const_cast<const unsigned char *>(gInput), gInputSize, &br_sha256_vtable, digest, 32, &key);
  // Names the i31 code directly, so it is linked whichever implementation the default getter above
  // picks.
  ok += br_rsa_i31_pkcs1_vrfy(const_cast<const unsigned char *>(gInput), gInputSize, BR_HASH_OID_SHA256,
                              sizeof(expected), &key, expected);
  br_x509_decoder_context x509;
  br_x509_decoder_init(&x509, nullptr, nullptr);
  br_x509_decoder_push(&x509, const_cast<const unsigned char *>(gInput), gInputSize);
  return ok + (br_x509_decoder_get_pkey(&x509) != nullptr);
}

struct Cached {
  int key;
  // HASH_ADD_INT and HASH_FIND_INT look for a member with exactly this name.
  UT_hash_handle hh;
};

int Tables() {
  Cached *table = nullptr;
  auto *item = static_cast<Cached *>(std::calloc(1, sizeof(Cached)));
  HASH_ADD_INT(table, key, item);
  Cached *found = nullptr;
  const int key = 3;
  HASH_FIND_INT(table, &key, found);
  // Frees the table but not the items, and reaches the table through its first item, so the item
  // may be freed only afterwards.
  HASH_CLEAR(hh, table);
  std::free(item);
  return found != nullptr;
}

// What the driver's own C++ uses from the header-only standard library and the C library.
int Standard() {
  std::vector<int> numbers(static_cast<size_t>(gInputSize));
  // Keeps numbers.at(0) below in range even when the input size is 0.
  numbers.push_back(1);
  std::u16string text(u"Setup");
  text += u'!';
  std::function<int(int)> twice = [](int x) { return 2 * x; };
  auto owned = std::make_unique<int>(7);
  char line[32];
  errno = 0;
  std::snprintf(line, sizeof(line), "%d %s", *owned, "x");
  const double x = gNumber;
  // The float copy selects the float overloads further down, which need C functions of their own,
  // such as sinf beside sin.
  const float f = static_cast<float>(x);
  const double math = std::sqrt(x) + std::sin(x) + std::cos(x) + std::tan(x) + std::atan(x) + std::atan2(x, 1.0) +
                      std::exp(x) + std::log(x) + std::pow(x, 2.5) + std::floor(x) + std::ceil(x) + std::round(x) +
                      std::trunc(x) + std::fabs(x) + std::fmod(x, 3.0) + static_cast<double>(std::lround(x));
  const float mathf = std::sqrt(f) + std::sin(f) + std::cos(f) + std::tan(f) + std::atan(f) + std::atan2(f, 1.0f) +
                      std::exp(f) + std::log(f) + std::pow(f, 2.5f) + std::floor(f) + std::ceil(f) + std::round(f) +
                      std::trunc(f) + std::fabs(f) + std::fmod(f, 3.0f);
  std::qsort(numbers.data(), numbers.size(), sizeof(int),
             [](const void *a, const void *b) { return *static_cast<const int *>(a) - *static_cast<const int *>(b); });
  // Everything computed above flows into the result, so the compiler cannot drop the calls as
  // unused.
  return twice(static_cast<int>(text.size() + numbers.at(0) + std::strlen(line) + std::strtol(line, nullptr, 10) +
                                errno + math + mathf));
}

struct Shape {
  virtual ~Shape() = default;
  // A pure virtual function can make the vtable refer to __cxa_pure_virtual, which the firmware's
  // runtime then has to supply.
  virtual int Area() const = 0;
};
struct Square : Shape {
  int Area() const override { return 4; }
};
Square gSquare;  // a static object with a destructor registers it through __cxa_atexit

}  // namespace

extern "C" int LinkCheckEntry() {
  // The functions above are local to this file and have no other caller. A new one has to join
  // this sum, or it is dropped and its library goes unchecked.
  return Fonts() + Pictures() + Compression() + Signatures() + Tables() + Standard() + gSquare.Area();
}
