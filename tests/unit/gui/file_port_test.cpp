// The file and stream port on the fake UEFI's volumes: built-in names, "file://" searches, labels,
// the tags of file records, and reads that may come up short.
#include "gui/toolkit/file_port.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gui/toolkit/file_stream_port.h"
#include "tests/fake_uefi/fake_uefi.h"

namespace {

// The port's volume lists outlive an open; each test frees them before its machine goes.
class FilePort : public testing::Test {
 protected:
  void TearDown() override { FreeVolumeLists(); }
  fake_uefi::FakeUefi uefi;
};

std::vector<UINT8> Pattern(size_t size) {
  std::vector<UINT8> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<UINT8>(i * 7);
  return bytes;
}

// Reads the whole stream and closes it.
std::vector<UINT8> ReadAll(PORT_STREAM *stream) {
  std::vector<UINT8> bytes(stream->Size);
  EXPECT_EQ(StreamRead(stream, bytes.data(), stream->Size), stream->Size);
  StreamClose(stream);
  return bytes;
}

TEST_F(FilePort, BuiltInFontIsAMemoryStream) {
  PORT_STREAM *stream = StreamOpenRead("DroidSans.ttf");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Kind, kStreamKindMemory);
  ASSERT_GT(stream->Size, 1000u);
  UINT8 head[4];
  EXPECT_EQ(StreamRead(stream, head, 4), 4u);
  EXPECT_EQ(head[0], 0);
  EXPECT_EQ(head[1], 1);  // sfnt version 1.0
  EXPECT_EQ(StreamRead(stream, head, 0), 0u);
  // Exactly the remaining bytes succeed; one more reads nothing and keeps the position.
  ASSERT_EQ(StreamSeek(stream, stream->Size - 2, kStreamSeekSet), EFI_SUCCESS);
  EXPECT_EQ(StreamRead(stream, head, 3), 0u);
  EXPECT_EQ(stream->Position, stream->Size - 2);
  EXPECT_EQ(StreamRead(stream, head, 2), 2u);
  EXPECT_EQ(StreamSeek(stream, 1, kStreamSeekCurrent), EFI_INVALID_PARAMETER);
  EXPECT_EQ(StreamSeek(stream, 0, 3), EFI_INVALID_PARAMETER);
  ASSERT_EQ(StreamSeek(stream, 10, kStreamSeekSet), EFI_SUCCESS);
  ASSERT_EQ(StreamSeek(stream, 5, kStreamSeekCurrent), EFI_SUCCESS);
  EXPECT_EQ(stream->Position, 15u);
  StreamClose(stream);
  EXPECT_EQ(StreamOpenRead("droidsans.ttf"), nullptr);
  EXPECT_EQ(StreamOpenRead("DroidSans-Bold.ttf"), nullptr);
  EXPECT_EQ(StreamOpenRead("file:/logo.png"), nullptr);
}

TEST_F(FilePort, FileSchemeSearchesTheVolumes) {
  EXPECT_EQ(StreamOpenRead("file://logo.png"), nullptr);  // no volumes at all
  auto &first = uefi.AddVolume({.Label = u"ALPHA"});
  auto &second = uefi.AddVolume({.Label = u"BETA", .UsbPort = 5});
  first.WriteFile(u"\\a.bin", Pattern(10));
  second.WriteFile(u"\\logo.png", Pattern(300));
  second.WriteFile(u"\\fs1:\\odd", Pattern(3));
  PORT_STREAM *stream = StreamOpenRead("FILE://logo.png");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Kind, kStreamKindFile);
  EXPECT_EQ(ReadAll(stream), Pattern(300));
  // The explicit form names the volume; the path after it is also tried on the others.
  stream = StreamOpenRead("file://fs1:\\logo.png");
  ASSERT_NE(stream, nullptr);
  StreamClose(stream);
  stream = StreamOpenRead("file://fs1:\\a.bin");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(ReadAll(stream), Pattern(10));
  EXPECT_EQ(StreamOpenRead("file://missing.png"), nullptr);
  // Names past the limit are refused, never copied past a buffer.
  std::string longName = "file://" + std::string(kMaxPortNameChars + 1, 'x');
  EXPECT_EQ(StreamOpenRead(longName.c_str()), nullptr);
  std::string okName = "file://" + std::string(kMaxPortNameChars, 'x');
  EXPECT_EQ(StreamOpenRead(okName.c_str()), nullptr);
}

TEST_F(FilePort, VolumeByLabelOrNumber) {
  auto &first = uefi.AddVolume({.Label = u"DATA"});
  auto &second = uefi.AddVolume({.Label = u"my disk", .UsbPort = 5});
  first.WriteFile(u"\\x", Pattern(1));
  second.WriteFile(u"\\x", Pattern(2));
  FILE_RECORD *file = FileOpen("my_disk:\\x", EFI_FILE_MODE_READ);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(FileGetSize(file), 2u);
  EXPECT_EQ(FileClose(file), EFI_SUCCESS);
  file = FileOpen("fs0:\\x", EFI_FILE_MODE_READ);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(FileGetSize(file), 1u);
  FileClose(file);
  EXPECT_EQ(FileOpen("fs2:\\x", EFI_FILE_MODE_READ), nullptr);
  EXPECT_EQ(FileOpen("MY_DISK:\\x", EFI_FILE_MODE_READ), nullptr);  // labels match in exact case
  EXPECT_EQ(FileOpen("nodigits:\\x", EFI_FILE_MODE_READ), nullptr);
  EXPECT_EQ(FileOpen("fs0-x", EFI_FILE_MODE_READ), nullptr);
  EXPECT_EQ(FileOpen("", EFI_FILE_MODE_READ), nullptr);
}

TEST_F(FilePort, SeekAndTags) {
  uefi.AddVolume().WriteFile(u"\\f", Pattern(100));
  FILE_RECORD *file = FileOpen("fs0:\\f", EFI_FILE_MODE_READ);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(FileSeek(file, 0, kStreamSeekEnd), EFI_SUCCESS);
  EXPECT_EQ(FilePosition(file), 100u);
  EXPECT_EQ(FileSeek(file, 1, kStreamSeekEnd), EFI_UNSUPPORTED);
  EXPECT_EQ(FileSeek(file, 101, kStreamSeekSet), EFI_NOT_FOUND);
  EXPECT_EQ(FileSeek(file, 4, 9), EFI_NOT_FOUND);
  ASSERT_EQ(FileSeek(file, 90, kStreamSeekSet), EFI_SUCCESS);
  EXPECT_EQ(FileSeek(file, 11, kStreamSeekCurrent), EFI_NOT_FOUND);
  UINT8 buffer[20];
  UINT64 length = 11;
  EXPECT_EQ(FileRead(file, buffer, &length), EFI_END_OF_FILE);
  EXPECT_EQ(FilePosition(file), 90u);
  // A record whose tag is not ours is refused and left alone.
  UINT32 *trailTag = reinterpret_cast<UINT32 *>(reinterpret_cast<UINT8 *>(file) + sizeof(void *) * 5);
  const UINT32 saved = *trailTag;
  *trailTag ^= 1;
  length = 1;
  EXPECT_EQ(FileRead(file, buffer, &length), EFI_INVALID_PARAMETER);
  EXPECT_EQ(FileSeek(file, 0, kStreamSeekSet), EFI_INVALID_PARAMETER);
  EXPECT_EQ(FileGetSize(file), 0u);
  EXPECT_EQ(FileClose(file), EFI_INVALID_PARAMETER);
  *trailTag = saved;
  EXPECT_EQ(FileClose(file), EFI_SUCCESS);
}

// A file that shrinks while it is open delivers fewer bytes than asked: neither the port nor the
// 2D layer's stream may report that as a full read.
TEST_F(FilePort, ShortReadIsNoRead) {
  auto &volume = uefi.AddVolume();
  volume.WriteFile(u"\\pic.png", Pattern(64));
  PORT_STREAM *stream = StreamOpenRead("file://pic.png");
  ASSERT_NE(stream, nullptr);
  gfx::Ref<gfx::Stream> gfxStream = OpenPortFileStream(u"file://pic.png");
  ASSERT_TRUE(gfxStream);
  volume.WriteFile(u"\\pic.png", Pattern(10));
  UINT8 buffer[64];
  EXPECT_EQ(StreamRead(stream, buffer, 64), 0u);
  EXPECT_EQ(gfxStream->Read(buffer, 64), 0u);
  StreamClose(stream);
  gfxStream = nullptr;

  gfxStream = OpenPortFileStream(u"DroidSans.ttf");
  ASSERT_TRUE(gfxStream);
  EXPECT_FALSE(gfxStream->Memory().empty());
  EXPECT_TRUE(gfxStream->Skip(8));
  EXPECT_TRUE(gfxStream->Rewind());
  UINT8 head[2];
  EXPECT_EQ(gfxStream->Read(head, 2), 2u);
  EXPECT_EQ(OpenPortFileStream(u"caf\u00e9.png"), nullptr);
}

}  // namespace
