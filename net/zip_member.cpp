#include "net/zip_member.h"

#include "runtime/byte_reader.h"

bool ParseZipFirstMember(std::span<const UINT8> zip, UINT64 maxOutput, ZipMember *member) {
  *member = {};
  ByteReader in(zip);
  in.U32();  // signature: not checked, the inflate and the CRC decide
  in.U16();  // version needed
  in.U16();  // flags
  in.U16();  // method: always inflated
  in.U16();  // time
  in.U16();  // date
  member->Crc32 = in.U32();
  const UINT32 compressedSize = in.U32();
  member->UncompressedSize = in.U32();
  const UINT16 nameLength = in.U16();
  const UINT16 extraLength = in.U16();
  member->Name = in.Bytes(nameLength);
  in.Skip(extraLength);
  member->Data = in.Bytes(compressedSize);
  if (!in.Ok() || nameLength == 0 || nameLength > kZipMaxNameLength) return false;
  if (compressedSize == 0 || member->UncompressedSize == 0 || member->UncompressedSize > maxOutput) return false;
  return true;
}
