// Test blobs in the stored SETUP_DATA format.
#include "tests/unit/forms/setup_blob.h"

#include <cstring>
#include <map>
#include <string>

#include "engine/forms/ifr/formset_parser.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"

namespace forms_test {

namespace {

constexpr size_t kRootPageSize = 40;

// Overwrites four bytes in place, so the blob must already reach past them; memcpy keeps this
// valid at an offset that is not a multiple of four.
void Put32(std::vector<UINT8> *blob, size_t at, UINT32 value) {
  std::memcpy(blob->data() + at, &value, sizeof(value));
}

// Pads with zeros up to the next multiple: a size of 45 with alignment 8 becomes 48, while an
// aligned size stays. The alignment must not be 0.
void Align(std::vector<UINT8> *blob, size_t alignment) {
  while (blob->size() % alignment != 0) blob->push_back(0);
}

// A list of records: Count, offsets from the list start, the records back to back.
size_t AppendList(std::vector<UINT8> *blob, const std::vector<std::vector<UINT8>> &records) {
  Align(blob, 4);
  const size_t start = blob->size();
  // The table holds the count and one offset per record. Two records of 10 and 6 bytes give a
  // 12-byte table, the offsets 12 and 22, and a list of 28 bytes.
  const size_t table = 4 + 4 * records.size();
  // Room for the table is reserved before any record goes in behind it, so the loop can fill in
  // each offset while it appends.
  blob->resize(start + table, 0);
  Put32(blob, start, static_cast<UINT32>(records.size()));
  size_t offset = table;
  for (size_t i = 0; i < records.size(); ++i) {
    Put32(blob, start + 4 + 4 * i, static_cast<UINT32>(offset));
    blob->insert(blob->end(), records[i].begin(), records[i].end());
    offset += records[i].size();
  }
  // An offset rather than a pointer, because later appends may move the vector's storage.
  return start;
}

// Takes the raw bytes of the record, so T must be trivially copyable; handles and pointers go out
// as they stand unless the caller has replaced them.
template <typename T>
std::vector<UINT8> Bytes(const T &record) {
  const auto *raw = reinterpret_cast<const UINT8 *>(&record);
  return std::vector<UINT8>(raw, raw + sizeof(T));
}

// The package a pointer lies in, and the pointer's offset from its start.
bool PackageOffset(const UINT8 *pointer, const FORMSET_ITEM **owner, INT64 *offset) {
  for (UINTN at = 0; at < gFormSetItemCount; ++at) {
    const FORMSET_ITEM &item = gFormSetItems[at];
    if (item.Package == nullptr) continue;
    const UINT32 length = FormsPackageLength(item.Package);
    if (pointer >= item.Package && pointer < item.Package + length) {
      *owner = &item;
      *offset = pointer - item.Package;
      return true;
    }
  }
  // A miss leaves both outputs untouched, so callers must check the result or rely on their own
  // initial values.
  return false;
}

// Blob starts with zeroed room for the header and the screen strings, and every other part is
// appended behind. Header is filled on the side as the offsets become known and reaches the blob
// only through Finish.
struct Writer {
  std::vector<UINT8> Blob = std::vector<UINT8>(sizeof(SETUP_DATA) + sizeof(SCREEN_STRING_INFO), 0);
  SETUP_DATA Header = {};

  // Must come last: a header field set after this call would not be in the blob. The screen
  // strings go right behind the header, where both builders point ScreenStringOffset.
  void Finish() {
    std::memcpy(Blob.data(), &Header, sizeof(Header));
    SCREEN_STRING_INFO screen = {};
    screen.TitleToken = 3;
    screen.VersionToken = 4;
    std::memcpy(Blob.data() + sizeof(SETUP_DATA), &screen, sizeof(screen));
  }
};

// The page list: page 0 as 40 zero bytes, then `pages`; offsets from the blob start.
void WritePages(Writer *writer, const std::vector<std::vector<UINT8>> &pages) {
  std::vector<std::vector<UINT8>> all = {std::vector<UINT8>(kRootPageSize, 0)};
  all.insert(all.end(), pages.begin(), pages.end());
  const size_t start = AppendList(&writer->Blob, all);
  // AppendList counts from the list start, so that start is added to each entry. With one page and
  // a list at 200, the table takes 12 bytes, and the entries 12 and 52 become 212 and 252.
  for (size_t i = 0; i < all.size(); ++i) {
    UINT32 offset = 0;
    std::memcpy(&offset, writer->Blob.data() + start + 4 + 4 * i, sizeof(offset));
    Put32(&writer->Blob, start + 4 + 4 * i, static_cast<UINT32>(offset + start));
  }
  writer->Header.PageListOffset = static_cast<UINT32>(start);
}

void WriteTail(Writer *writer, const std::vector<std::vector<UINT8>> &variables, const std::vector<UINT32> &lengths,
               const std::vector<SPECIAL_CONTROL_INFO> &specials, const std::vector<std::vector<UINT8>> &guidInfo) {
  writer->Header.VariableListOffset = static_cast<UINT32>(AppendList(&writer->Blob, variables));
  // The length table has no count in front, just entries back to back, and it does not go through
  // AppendList, so it needs its own alignment.
  Align(&writer->Blob, 4);
  writer->Header.FormSetLengthTableOffset = static_cast<UINT32>(writer->Blob.size());
  for (UINT32 length : lengths) {
    const FORMSET_LENGTH_ENTRY entry = {length, 0};
    const std::vector<UINT8> bytes = Bytes(entry);
    writer->Blob.insert(writer->Blob.end(), bytes.begin(), bytes.end());
  }
  std::vector<std::vector<UINT8>> specialRecords;
  for (const auto &special : specials) specialRecords.push_back(Bytes(special));
  writer->Header.SpecialControlListOffset = static_cast<UINT32>(AppendList(&writer->Blob, specialRecords));
  writer->Header.GuidInfoListOffset = static_cast<UINT32>(AppendList(&writer->Blob, guidInfo));
}

}  // namespace

std::vector<UINT8> EmptySetupBlob(UINT32 fillers) {
  Writer writer;
  writer.Header.RootFormSetGuid = kRootFormSetGuid;
  writer.Header.ScreenStringOffset = sizeof(SETUP_DATA);
  WritePages(&writer, {});
  Align(&writer.Blob, 8);
  writer.Header.ControlDataOffset = static_cast<UINT32>(writer.Blob.size());
  // A single zeroed control record, so that control offset 0 can be read even though no page lists
  // a control.
  writer.Blob.resize(writer.Blob.size() + sizeof(CONTROL_INFO), 0);
  const GUID_INFO root = {kRootFormSetGuid, 0, 0};
  std::vector<std::vector<UINT8>> variables;
  for (UINT32 index = 0; index < fillers; ++index) {
    VARIABLE_INFO filler = {};
    filler.VendorGuid = kFillerGuid;
    // Two letters count in base 26: index 27 gives 27 / 26 = 1 and 27 % 26 = 1, hence "FillerBB".
    // The copy below takes the terminator along.
    const std::u16string name = u"Filler" + std::u16string(1, static_cast<char16_t>(u'A' + index / 26)) +
                                std::u16string(1, static_cast<char16_t>(u'A' + index % 26));
    std::memcpy(filler.Name, name.c_str(), (name.size() + 1) * sizeof(CHAR16));
    filler.Flags = kVariableFlagNoWriteBack | kVariableFlagCacheOnly;
    variables.push_back(Bytes(filler));
  }
  WriteTail(&writer, variables, {}, {}, {Bytes(root)});
  writer.Finish();
  return writer.Blob;
}

// Changes are made to copies of the records, so the live lists keep their handles, pointers and
// offsets. Page 0 is left out of the loop because WritePages puts its own root page in front.
std::vector<UINT8> BlobFromCurrentLists(const std::vector<SPECIAL_CONTROL_INFO> &specials) {
  Writer writer;
  writer.Header.RootFormSetGuid = kRootFormSetGuid;
  writer.Header.ScreenStringOffset = sizeof(SETUP_DATA);

  // Control data first, in a scratch buffer: offset 0 is the shared empty record.
  std::vector<UINT8> controls(sizeof(CONTROL_INFO), 0);
  // Maps a control's live offset to its offset in the scratch buffer. A control listed by several
  // pages is thus copied once, and all of them get the same new offset.
  std::map<UINT32, UINT32> moved;
  std::vector<std::vector<UINT8>> pages;
  for (UINT32 index = 1; index < GetPageCount(); ++index) {
    PAGE_INFO *page = nullptr;
    GetPageInfo(index, &page);
    std::vector<UINT8> record(reinterpret_cast<UINT8 *>(page),
                              reinterpret_cast<UINT8 *>(page) + PageRecordSize(page->ControlCount));
    auto *copy = reinterpret_cast<PAGE_INFO *>(record.data());
    // A handle means something only to the running HII database, so the stored record carries
    // none.
    copy->HiiHandle = nullptr;
    for (UINT32 at = 0; at < page->ControlCount; ++at) {
      const UINT32 old = page->ControlOffset[at];
      if (moved.count(old) == 0) {
        CONTROL_INFO *control = ControlAtOffset(old);
        std::vector<UINT8> bytes(reinterpret_cast<UINT8 *>(control),
                                 reinterpret_cast<UINT8 *>(control) + ControlRecordSize(control));
        auto *stored = reinterpret_cast<CONTROL_INFO *>(bytes.data());
        stored->HiiHandle = nullptr;
        const FORMSET_ITEM *owner = nullptr;
        INT64 question = 0;
        INT64 condition = 0;
        // The question is stored as its offset from the package start, in the field that holds a
        // pointer in the live record.
        const bool hasQuestion =
            control->QuestionOpcode != nullptr && PackageOffset(control->QuestionOpcode, &owner, &question);
        if (control->ConditionOpcode != nullptr && PackageOffset(control->ConditionOpcode, &owner, &condition)) {
          // With a question, the condition is stored relative to it, which is why the values are
          // signed: a question at 60 and a condition at 36 give -24. Without one, the 36 is stored
          // as it is. The difference is meaningful only for opcodes of the same package.
          condition = hasQuestion ? condition - question : condition;
        } else {
          condition = 0;
        }
        stored->QuestionOpcode = reinterpret_cast<UINT8 *>(hasQuestion ? question : 0);
        stored->ConditionOpcode = reinterpret_cast<UINT8 *>(condition);
        // The offset is taken before the insert, when the buffer's size is where this record will
        // start; the padding afterwards keeps the next start aligned.
        moved[old] = static_cast<UINT32>(controls.size());
        controls.insert(controls.end(), bytes.begin(), bytes.end());
        while (controls.size() % kControlRecordAlignment != 0) controls.push_back(0);
      }
      copy->ControlOffset[at] = moved[old];
    }
    pages.push_back(record);
  }
  WritePages(&writer, pages);
  Align(&writer.Blob, 8);
  writer.Header.ControlDataOffset = static_cast<UINT32>(writer.Blob.size());
  // Control offsets count from ControlDataOffset, so the scratch buffer goes in unchanged wherever
  // the page list happens to end.
  writer.Blob.insert(writer.Blob.end(), controls.begin(), controls.end());

  std::vector<std::vector<UINT8>> variables;
  for (UINT32 index = 0; index < GetVariableCount(); ++index) {
    VARIABLE_INFO record = *GetVariableInfo(index);
    record.HiiHandle = nullptr;
    variables.push_back(Bytes(record));
  }
  std::vector<std::vector<UINT8>> guidInfo;
  std::vector<UINT32> lengths;
  for (UINT32 index = 0; index < GetGuidInfoCount(); ++index) {
    const GUID_INFO record = *GetGuidInfo(index);
    guidInfo.push_back(Bytes(record));
    // The root record gets no length entry, so entry 0 of the length table belongs to GUID-info
    // record 1.
    if (index == 0) continue;
    // Stays 0 when no live package matches; if several match, the last one counts.
    UINT32 length = 0;
    for (UINTN at = 0; at < gFormSetItemCount; ++at) {
      const FORMSET_ITEM &item = gFormSetItems[at];
      EFI_GUID guid = {};
      if (item.Package == nullptr) continue;
      // Skips the 4-byte package header and the 2-byte opcode header of the formset opcode to
      // reach its GUID, which is copied because it may be unaligned.
      std::memcpy(&guid, item.Package + 4 + 2, sizeof(guid));
      // Class and subclass are compared too, so that formsets sharing a GUID are told apart.
      if (guid == record.FormSetGuid && item.Class == record.Class && item.SubClass == record.SubClass) {
        length = FormsPackageLength(item.Package);
      }
    }
    lengths.push_back(length);
  }
  WriteTail(&writer, variables, lengths, specials, guidInfo);
  writer.Finish();
  return writer.Blob;
}

}  // namespace forms_test
