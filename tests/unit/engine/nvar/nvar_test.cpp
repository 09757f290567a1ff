// The NVAR default-store reader over images built record by record, sound and damaged.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/nvar/nvar.h"
#include "tests/unit/engine/nvar/nvar_image.h"

namespace {

using nvar_test::ImageBuilder;
using nvar_test::Record;

constexpr EFI_GUID kSetupGuid = EfiGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
constexpr EFI_GUID kOtherGuid = EfiGuid("4599D26F-1A11-49B8-B91F-858745CFF824");

// Everything not set here keeps the Record defaults: a valid record with a two-byte-per-character
// name, its GUID in the table at the image end, and no trailer. Tests change the returned copy
// before adding it.
Record Variable(std::u16string name, const EFI_GUID &guid, std::vector<UINT8> data) {
  Record record;
  record.Name = std::move(name);
  record.Guid = guid;
  record.Data = std::move(data);
  return record;
}

// An image and its descriptor, set up from offset 0.
struct Store {
  // The vector is moved in first, because the descriptor points into it. A start offset skips
  // bytes ahead of the first record.
  explicit Store(std::vector<UINT8> bytes, UINT32 start = 0) : image(std::move(bytes)) {
    store.Base = image.data();
    store.Size = image.size();
    NvarInitStore(&store, start, 1, 0);
  }
  // The variable's data, or the status when it cannot be read.
  EFI_STATUS Read(const char16_t *name, const EFI_GUID &guid, std::vector<UINT8> *data) {
    // A size of 0 with no buffer asks for the length. A variable with no data succeeds on this
    // first call, so the early return hands back EFI_SUCCESS and an empty vector.
    UINTN size = 0;
    data->clear();
    EFI_STATUS status = NvarGetVariable(name, &guid, nullptr, &size, nullptr, &store);
    if (status != EFI_BUFFER_TOO_SMALL) return status;
    // The 0xEE fill makes bytes the reader leaves unwritten show up when a test compares the data.
    data->assign(size, 0xEE);
    status = NvarGetVariable(name, &guid, nullptr, &size, data->data(), &store);
    data->resize(size);
    return status;
  }
  // Owns the bytes that store.Base points to. Resizing this vector, or copying a Store, would
  // leave a descriptor pointing at the wrong buffer.
  std::vector<UINT8> image;
  NVAR_STORE store{};
};

TEST(Nvar, TheNewestVersionOfAChainIsRead) {
  ImageBuilder builder;
  const int head = builder.Add(Variable(u"Setup", kSetupGuid, {1, 1, 1}));
  builder.Add(Variable(u"Other", kSetupGuid, {9}));
  // The records lie at offsets 0, 26, 50 and 62. The head links 50 bytes ahead, over the unrelated
  // record, and the second version links 12 bytes further to the third.
  const int second = builder.Update(head, {2, 2});
  builder.Update(second, {3, 3, 3, 3});
  Store image(builder.Build());

  std::vector<UINT8> data;
  EXPECT_EQ(image.Read(u"Setup", kSetupGuid, &data), EFI_SUCCESS);
  EXPECT_EQ(data, (std::vector<UINT8>{3, 3, 3, 3}));
  EXPECT_EQ(image.Read(u"Other", kSetupGuid, &data), EFI_SUCCESS);
  EXPECT_EQ(data, (std::vector<UINT8>{9}));
  // A match needs both the GUID and the whole name; a shared prefix is not enough.
  EXPECT_EQ(image.Read(u"Setup", kOtherGuid, &data), EFI_NOT_FOUND);
  EXPECT_EQ(image.Read(u"Setu", kSetupGuid, &data), EFI_NOT_FOUND);
}

TEST(Nvar, SizesAndArguments) {
  ImageBuilder builder;
  builder.Add(Variable(u"Setup", kSetupGuid, {5, 6, 7}));
  Store image(builder.Build());
  NVAR_STORE *store = &image.store;

  UINTN size = 0;
  EXPECT_EQ(NvarGetVariable(u"Setup", &kSetupGuid, nullptr, &size, nullptr, store), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 3u);
  UINT8 two[2] = {};
  // A buffer that is too small still gets the needed length: 2 goes in, 3 comes back.
  size = sizeof(two);
  EXPECT_EQ(NvarGetVariable(u"Setup", &kSetupGuid, nullptr, &size, two, store), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 3u);
  UINT8 big[8] = {};
  // On success the size shrinks from the buffer's 8 bytes to the 3 that the data takes.
  size = sizeof(big);
  EXPECT_EQ(NvarGetVariable(u"Setup", &kSetupGuid, nullptr, &size, big, store), EFI_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(big[2], 7);

  // A missing buffer is accepted as a length query when the size is 0, but not when the caller
  // claims to have 4 bytes.
  size = 4;
  EXPECT_EQ(NvarGetVariable(u"Setup", &kSetupGuid, nullptr, &size, nullptr, store), EFI_INVALID_PARAMETER);
  EXPECT_EQ(NvarGetVariable(nullptr, &kSetupGuid, nullptr, &size, big, store), EFI_INVALID_PARAMETER);
  EXPECT_EQ(NvarGetVariable(u"Setup", nullptr, nullptr, &size, big, store), EFI_INVALID_PARAMETER);
  EXPECT_EQ(NvarGetVariable(u"Setup", &kSetupGuid, nullptr, nullptr, big, store), EFI_INVALID_PARAMETER);
}

TEST(Nvar, NamesAndGuidsInEveryForm) {
  ImageBuilder builder;
  Record ascii = Variable(u"Setup", kSetupGuid, {0xA});
  ascii.AsciiName = true;
  builder.Add(ascii);
  Record own = Variable(u"Own", kOtherGuid, {0xB});
  // This GUID is written into the record as 16 bytes and stays out of the table. The next record
  // uses the same GUID through the table, so both lookups are covered.
  own.OwnGuid = true;
  builder.Add(own);
  Record wide = Variable(u"Wide\u0141", kOtherGuid, {0xC});  // a character above 255 needs a UCS-2 name
  builder.Add(wide);
  Store image(builder.Build());

  std::vector<UINT8> data;
  EXPECT_EQ(image.Read(u"Setup", kSetupGuid, &data), EFI_SUCCESS);
  EXPECT_EQ(data, std::vector<UINT8>{0xA});
  EXPECT_EQ(image.Read(u"Own", kOtherGuid, &data), EFI_SUCCESS);
  EXPECT_EQ(data, std::vector<UINT8>{0xB});
  EXPECT_EQ(image.Read(u"Wide\u0141", kOtherGuid, &data), EFI_SUCCESS);
  EXPECT_EQ(data, std::vector<UINT8>{0xC});
  // U+0141 and U+0041 share the low byte 0x41, so a comparison that dropped the high byte would
  // wrongly match here.
  EXPECT_EQ(image.Read(u"Wide\u0041", kOtherGuid, &data), EFI_NOT_FOUND);
}

TEST(Nvar, ChecksumsDecideOverRecordsThatCarryThem) {
  ImageBuilder builder;
  Record bad = Variable(u"Setup", kSetupGuid, {1, 2, 3});
  // The balancing byte is one too high, so the covered bytes sum to 1 instead of 0. The sum leaves
  // out the signature and the link bytes.
  bad.Trailer = bad.Checksum = bad.BadChecksum = true;
  builder.Add(bad);
  Record good = Variable(u"Setup", kSetupGuid, {4, 5});
  good.Trailer = good.Checksum = true;
  builder.Add(good);
  Record unchecked = Variable(u"Plain", kSetupGuid, {6});
  unchecked.Trailer = true;  // a trailer without the checksum bit: nothing to check
  builder.Add(unchecked);
  Store image(builder.Build());

  std::vector<UINT8> data;
  EXPECT_EQ(image.Read(u"Setup", kSetupGuid, &data), EFI_SUCCESS);
  EXPECT_EQ(data, (std::vector<UINT8>{4, 5}));  // the first record fails its sum and the walk goes on
  EXPECT_EQ(image.Read(u"Plain", kSetupGuid, &data), EFI_SUCCESS);
  EXPECT_EQ(data, std::vector<UINT8>{6});  // the trailer is not data
}

// Damaged records are skipped by their size field; a sound record behind each one is still found.
TEST(Nvar, RecordsWhosePartsDoNotFitAreInvalid) {
  struct Case {
    const char *what;
    // Lambdas without captures convert to this plain function pointer.
    void (*damage)(Record &);
  };
  // Index 200 would put the GUID 16 x 201 = 3216 bytes before the end of a 99-byte image. Without
  // its terminator, the name runs into the data bytes 1 and 2, which form the nonzero unit 0x0201.
  const Case cases[] = {
      {"GUID index past the image", [](Record &r) { r.GuidIndexOverride = 200; }},
      {"name without a terminator", [](Record &r) { r.DropNameTerminator = true; }},
      {"trailer longer than the record",
       [](Record &r) {
         r.Trailer = true;
         r.TrailerSizeOverride = 0x4000;
       }},
      {"trailer over the name",
       [](Record &r) {
         r.Trailer = true;
         // The record is 28 bytes long, so a 15-byte trailer would start at offset 13, inside the
         // name at 11 to 22.
         r.TrailerSizeOverride = 15;
       }},
      {"trailer too short for its fields",
       [](Record &r) {
         r.Trailer = true;
         // The flag byte and the two-byte size already take 3 bytes.
         r.TrailerSizeOverride = 1;
       }},
      {"not valid", [](Record &r) { r.Valid = false; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ImageBuilder builder;
    Record damaged = Variable(u"Setup", kSetupGuid, {1, 2});
    c.damage(damaged);
    // The overrides leave the record's own size field correct, which lets the walk step to the
    // record behind.
    builder.Add(damaged);
    builder.Add(Variable(u"Behind", kSetupGuid, {7}));
    Store image(builder.Build());

    std::vector<UINT8> data;
    EXPECT_EQ(image.Read(u"Setup", kSetupGuid, &data), EFI_NOT_FOUND);
    EXPECT_EQ(image.Read(u"Behind", kSetupGuid, &data), EFI_SUCCESS);
    EXPECT_EQ(data, std::vector<UINT8>{7});
  }
}

TEST(Nvar, ChainsStopAtTheLastValidVersion) {
  ImageBuilder builder;
  const int head = builder.Add(Variable(u"Setup", kSetupGuid, {1}));
  const int update = builder.Update(head, {2});
  builder.Update(update, {3});
  std::vector<UINT8> bytes = builder.Build();
  // OffsetOf works after Build has filled in the offsets. The second version still links here, so
  // the reader must fall back to the data 2.
  bytes[builder.OffsetOf(2)] = 'X';  // the third version loses its signature
  Store image(bytes);

  std::vector<UINT8> data;
  EXPECT_EQ(image.Read(u"Setup", kSetupGuid, &data), EFI_SUCCESS);
  EXPECT_EQ(data, std::vector<UINT8>{2});
}

TEST(Nvar, LinksThatDoNotMoveForwardMakeTheRecordInvalid) {
  ImageBuilder builder;
  builder.Add(Variable(u"Setup", kSetupGuid, {1}));
  builder.Add(Variable(u"Next", kSetupGuid, {2}));
  std::vector<UINT8> bytes = builder.Build();
  // The link is a 24-bit little-endian distance from the record's start, and 0xFFFFFF means none.
  // This record is 24 bytes long, so a link of 1 points into itself.
  bytes[6] = 1;  // next = 1: smaller than the record itself
  bytes[7] = bytes[8] = 0;
  Store image(bytes);

  std::vector<UINT8> data;
  EXPECT_EQ(image.Read(u"Setup", kSetupGuid, &data), EFI_NOT_FOUND);
  // The walk steps by the size field, not by the link, so the bad link does not hide this record.
  EXPECT_EQ(image.Read(u"Next", kSetupGuid, &data), EFI_SUCCESS);
}

TEST(Nvar, TheWalkStartsAtTheGivenOffsetAndEndsAtErasedSpace) {
  ImageBuilder builder;
  builder.SetPrefix(std::vector<UINT8>(16, 0x5A));  // a store header the walk starts behind
  builder.Add(Variable(u"Setup", kSetupGuid, {1}));
  // The GUID table is counted back from the image end, so the prefix does not shift it.
  Store behind(builder.Build(), 16);
  std::vector<UINT8> data;
  EXPECT_EQ(behind.Read(u"Setup", kSetupGuid, &data), EFI_SUCCESS);

  Store erased(std::vector<UINT8>(256, 0xFF));
  EXPECT_EQ(erased.store.Current, nullptr);
  EXPECT_EQ(erased.store.End, erased.image.data());  // nothing valid at the start: the store is empty from there
  EXPECT_EQ(erased.Read(u"Setup", kSetupGuid, &data), EFI_NOT_FOUND);

  // The start offset 100 lies beyond the 8 bytes of the image.
  Store past(std::vector<UINT8>(8, 0), 100);
  EXPECT_EQ(past.Read(u"Setup", kSetupGuid, &data), EFI_NOT_FOUND);
  Store empty(std::vector<UINT8>{});
  EXPECT_EQ(empty.Read(u"Setup", kSetupGuid, &data), EFI_NOT_FOUND);
}

// The build-time writer and this reader agree on the format: names, the GUID table, trailers and checksums.
TEST(Nvar, ImagesOfTheBuildTimeWriterRead) {
  std::ifstream in(VORN_NVAR_WRITER_IMAGE, std::ios::binary);
  ASSERT_TRUE(in) << VORN_NVAR_WRITER_IMAGE;
  // The extra parentheses around the first iterator keep this line from being parsed as a function
  // declaration.
  Store image(std::vector<UINT8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));

  std::vector<UINT8> data;
  EXPECT_EQ(image.Read(u"Setup", kSetupGuid, &data), EFI_SUCCESS);
  EXPECT_EQ(data, (std::vector<UINT8>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(image.Read(u"ZYMQRXSetup", EfiGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34"), &data), EFI_SUCCESS);
  EXPECT_EQ(data, std::vector<UINT8>(81, 0x55));
  // Read clears the vector first, so the empty result cannot be left over from the 81 bytes above.
  EXPECT_EQ(image.Read(u"Empty", kSetupGuid, &data), EFI_SUCCESS);
  EXPECT_TRUE(data.empty());
}

}  // namespace
