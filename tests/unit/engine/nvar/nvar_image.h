// Builds NVAR store images for tests: records with names, GUIDs (in the record or through the GUID table at the
// image end), version chains, trailers and checksums, and ways to damage each of them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/nvar/nvar.h"
#include "uefi/base.h"

namespace nvar_test {

struct Record {
  std::u16string Name;
  EFI_GUID Guid{};
  std::vector<UINT8> Data;
  bool AsciiName = false;
  bool OwnGuid = false;
  bool DataOnly = false;  // a later version: no GUID, no name
  bool Valid = true;      // attribute 0x80
  bool Trailer = false;
  bool Checksum = false;       // with Trailer: trailer bit 0 and a balancing byte
  bool BadChecksum = false;    // the balancing byte is off by one
  int Next = -1;               // index of the record this one links to
  int GuidIndexOverride = -1;  // a GUID-table index to write in place of the real one
  int TrailerSizeOverride = -1;
  bool DropNameTerminator = false;
};

class ImageBuilder {
 public:
  int Add(Record record) {
    records_.push_back(std::move(record));
    return static_cast<int>(records_.size() - 1);
  }
  // A data-only version of the variable, linked from `previous`.
  int Update(int previous, std::vector<UINT8> data) {
    Record update;
    update.DataOnly = true;
    update.Data = std::move(data);
    const int index = Add(update);
    records_[static_cast<size_t>(previous)].Next = index;
    return index;
  }
  // Erased bytes (0xFF) between the records and the GUID table.
  void SetFreeSpace(size_t bytes) { freeSpace_ = bytes; }
  // Raw bytes placed at the start of the image, before the records.
  void SetPrefix(std::vector<UINT8> bytes) { prefix_ = std::move(bytes); }

  size_t OffsetOf(int index) const { return offsets_.at(static_cast<size_t>(index)); }

  std::vector<UINT8> Build() {
    std::vector<EFI_GUID> guids;
    std::vector<std::vector<UINT8>> bodies;
    for (const Record &record : records_) bodies.push_back(Encode(record, guids));
    std::vector<UINT8> image = prefix_;
    offsets_.clear();
    for (const auto &body : bodies) {
      offsets_.push_back(image.size());
      image.insert(image.end(), body.begin(), body.end());
    }
    for (size_t i = 0; i < records_.size(); ++i) {
      if (records_[i].Next < 0) continue;
      const size_t delta = offsets_[static_cast<size_t>(records_[i].Next)] - offsets_[i];
      image[offsets_[i] + 6] = static_cast<UINT8>(delta);
      image[offsets_[i] + 7] = static_cast<UINT8>(delta >> 8);
      image[offsets_[i] + 8] = static_cast<UINT8>(delta >> 16);
    }
    image.insert(image.end(), freeSpace_, 0xFF);
    // GUID i lies 16 x (i + 1) bytes before the end: the table is written from its far end.
    for (size_t i = guids.size(); i > 0; --i) {
      const auto *bytes = reinterpret_cast<const UINT8 *>(&guids[i - 1]);
      image.insert(image.end(), bytes, bytes + sizeof(EFI_GUID));
    }
    return image;
  }

 private:
  static void PutU16(std::vector<UINT8> &out, UINT16 value) {
    out.push_back(static_cast<UINT8>(value));
    out.push_back(static_cast<UINT8>(value >> 8));
  }

  std::vector<UINT8> Encode(const Record &record, std::vector<EFI_GUID> &guids) const {
    UINT8 attributes = 0;
    if (record.Valid) attributes |= kNvarAttributeValid;
    if (record.Trailer) attributes |= kNvarAttributeTrailer;
    if (record.DataOnly) attributes |= kNvarAttributeDataOnly;
    if (record.OwnGuid) attributes |= kNvarAttributeGuid;
    if (record.AsciiName) attributes |= kNvarAttributeAsciiName;

    std::vector<UINT8> out = {'N', 'V', 'A', 'R', 0, 0, 0xFF, 0xFF, 0xFF, attributes};
    if (!record.DataOnly) {
      if (record.OwnGuid) {
        const auto *bytes = reinterpret_cast<const UINT8 *>(&record.Guid);
        out.insert(out.end(), bytes, bytes + sizeof(EFI_GUID));
      } else {
        size_t index = 0;
        while (index < guids.size() && !(guids[index] == record.Guid)) ++index;
        if (index == guids.size()) guids.push_back(record.Guid);
        out.push_back(static_cast<UINT8>(record.GuidIndexOverride >= 0 ? record.GuidIndexOverride : index));
      }
      for (CHAR16 c : record.Name) {
        if (record.AsciiName) {
          out.push_back(static_cast<UINT8>(c));
        } else {
          PutU16(out, c);
        }
      }
      if (!record.DropNameTerminator) out.insert(out.end(), record.AsciiName ? 1 : 2, 0);
    }
    out.insert(out.end(), record.Data.begin(), record.Data.end());
    size_t checksumAt = 0;
    if (record.Trailer) {
      const size_t trailerSize = record.Checksum ? 4 : 3;
      out.push_back(record.Checksum ? kNvarTrailerChecksum : 0);
      if (record.Checksum) {
        checksumAt = out.size();
        out.push_back(0);
      }
      PutU16(out, static_cast<UINT16>(record.TrailerSizeOverride >= 0 ? record.TrailerSizeOverride : trailerSize));
    }
    out[4] = static_cast<UINT8>(out.size());
    out[5] = static_cast<UINT8>(out.size() >> 8);
    if (checksumAt != 0) {
      UINT8 sum = static_cast<UINT8>(out[4] + out[5] + out[9]);
      for (size_t i = 10; i < out.size(); ++i) sum = static_cast<UINT8>(sum + out[i]);
      out[checksumAt] = static_cast<UINT8>(-sum + (record.BadChecksum ? 1 : 0));
    }
    return out;
  }

  std::vector<Record> records_;
  std::vector<size_t> offsets_;
  std::vector<UINT8> prefix_;
  size_t freeSpace_ = 32;
};

}  // namespace nvar_test
