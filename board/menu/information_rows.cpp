#include "board/menu/information_rows.h"

#include "board/menu/system_facts.h"
#include "board_menu_ids.h"
#include "protocols/board_sensors.h"
#include "protocols/hw_sim.h"
#include "runtime/hw/hw.h"
#include "runtime/memory.h"
#include "runtime/services.h"
#include "uefi/boot_services.h"

namespace board::menu {
namespace {

// DIMM_A1, DIMM_A2, DIMM_B1, DIMM_B2.
constexpr UINT8 kMemorySlots = 4;
// Room for the descriptors that allocating the map's own buffer may add.
constexpr UINTN kSpareDescriptors = 8;

template <typename T>
T *Locate(const EFI_GUID &guid) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gBS->LocateProtocol(&guid, nullptr, &interface))) return nullptr;
  return static_cast<T *>(interface);
}

// The board's registers when it simulates them (the processor's identity on the emulated PC), else the machine's.
VORN_HW_SIM_PROTOCOL *gRegisters = nullptr;

VORN_CPUID_REGISTERS BoardCpuId(UINT32 leaf, UINT32 subleaf) {
  VORN_CPUID_REGISTERS registers = {};
  gRegisters->CpuId(gRegisters, leaf, subleaf, &registers);
  return registers;
}
UINT64 BoardReadMsr(UINT32 index) {
  return gRegisters->ReadMsr(gRegisters, index);
}
void BoardWriteMsr(UINT32 index, UINT64 value) {
  gRegisters->WriteMsr(gRegisters, index, value);
}

VORN_CPUID_REGISTERS MachineCpuId(UINT32 leaf, UINT32 subleaf) {
  const hw::CpuIdRegisters registers = hw::CpuId(leaf, subleaf);
  return {registers.Eax, registers.Ebx, registers.Ecx, registers.Edx};
}

ProcessorAccess BoardProcessor() {
  gRegisters = Locate<VORN_HW_SIM_PROTOCOL>(gVornHwSimProtocolGuid);
  if (gRegisters != nullptr) return {BoardCpuId, BoardReadMsr, BoardWriteMsr};
  return {MachineCpuId, hw::ReadMsr, hw::WriteMsr};
}

// The board's own name for its processor, for a processor without a brand string.
bool BoardProcessorName(FactText &out) {
  BOARD_INFO_PROTOCOL *board = Locate<BOARD_INFO_PROTOCOL>(gBoardInfoProtocolGuid);
  BOARD_INFO_RECORD *record = nullptr;
  if (board == nullptr || board->GetRecord == nullptr || EFI_ERROR(board->GetRecord(board, 0, &record)) ||
      record == nullptr) {
    return false;
  }
  return FormatProcessorName(record->CpuName, out);
}

UINT64 DimmTotalMb() {
  DIMM_INFO_PROTOCOL *dimms = Locate<DIMM_INFO_PROTOCOL>(gDimmInfoProtocolGuid);
  if (dimms == nullptr || dimms->GetDimm == nullptr) return 0;
  UINT64 total = 0;
  for (UINT8 slot = 0; slot < kMemorySlots; ++slot) {
    DIMM_INFO_RECORD record = {};
    if (!EFI_ERROR(dimms->GetDimm(slot, &record))) total += record.SizeMb;
  }
  return total;
}

UINT64 MemoryMapMb() {
  UINTN size = 0, key = 0, descriptorSize = 0;
  UINT32 version = 0;
  if (gBS->GetMemoryMap(&size, nullptr, &key, &descriptorSize, &version) != EFI_BUFFER_TOO_SMALL) return 0;
  size += kSpareDescriptors * descriptorSize;
  PoolBuffer map = PoolBuffer::Allocate(size);
  if (!map) return 0;
  auto *descriptors = reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(map.Data());
  if (EFI_ERROR(gBS->GetMemoryMap(&size, descriptors, &key, &descriptorSize, &version))) return 0;
  return MemoryMapTotalMb(descriptors, size, descriptorSize);
}

struct Row {
  const char *Label;
  EFI_STRING_ID Id;
  FactText Value;
  bool Known;
};

void (*gReport)(const char *line) = nullptr;

// The value is ASCII by construction (digits, units, the board's ASCII name).
void Report(const Row &row) {
  if (gReport == nullptr) return;
  constexpr char kPrefix[] = "menu row ";
  char line[sizeof(kPrefix) + 32 + kFactTextChars] = {};
  UINTN at = 0;
  auto add = [&](const char *text) {
    for (; *text != '\0' && at + 1 < sizeof(line); ++text) line[at++] = *text;
  };
  add(kPrefix);
  add(row.Label);
  add(": ");
  if (!row.Known) add("unknown");
  for (const CHAR16 *c = row.Value.Text; row.Known && *c != 0 && at + 1 < sizeof(line); ++c) {
    line[at++] = static_cast<char>(*c);
  }
  line[at] = '\0';
  gReport(line);
}

// Every language code of the package list, separated by ';', in pool memory.
PoolBuffer PackageLanguages(EFI_HII_STRING_PROTOCOL *strings, EFI_HII_HANDLE handle) {
  UINTN size = 0;
  if (strings->GetLanguages(strings, handle, nullptr, &size) != EFI_BUFFER_TOO_SMALL) return PoolBuffer();
  PoolBuffer languages = PoolBuffer::Allocate(size + 1);  // zero-filled: always terminated
  if (!languages ||
      EFI_ERROR(strings->GetLanguages(strings, handle, reinterpret_cast<CHAR8 *>(languages.Data()), &size))) {
    return PoolBuffer();
  }
  return languages;
}

EFI_STATUS SetInEveryLanguage(EFI_HII_STRING_PROTOCOL *strings, EFI_HII_HANDLE handle, const Row *rows, UINTN count) {
  PoolBuffer languages = PackageLanguages(strings, handle);
  if (!languages) return EFI_NOT_FOUND;
  EFI_STATUS first = EFI_SUCCESS;
  auto *language = reinterpret_cast<CHAR8 *>(languages.Data());
  while (*language != 0) {
    CHAR8 *end = language;
    while (*end != 0 && *end != ';') ++end;
    const bool last = *end == 0;
    *end = 0;
    for (UINTN i = 0; i < count; ++i) {
      if (!rows[i].Known) continue;
      const EFI_STATUS status = strings->SetString(strings, handle, rows[i].Id, language, rows[i].Value.Text, nullptr);
      if (EFI_ERROR(status) && !EFI_ERROR(first)) first = status;
    }
    if (last) break;
    language = end + 1;
  }
  return first;
}

constexpr UINTN kRowCount = 7;
Row gRows[kRowCount];
EFI_HII_HANDLE gPendingHandle = nullptr;
EFI_EVENT gStringArrival = nullptr;
VOID *gStringRegistration = nullptr;

// The string protocol may come after the database whose arrival published the menu: the rows are set then.
void EFIAPI OnStringArrival(EFI_EVENT /*event*/, VOID * /*context*/) {
  EFI_HII_STRING_PROTOCOL *strings = Locate<EFI_HII_STRING_PROTOCOL>(gEfiHiiStringProtocolGuid);
  if (strings == nullptr) return;  // the first signal of a registration comes without an instance
  const EFI_HII_HANDLE handle = gPendingHandle;
  CancelInformationRows();
  SetInEveryLanguage(strings, handle, gRows, kRowCount);
}

EFI_STATUS WaitForStrings(EFI_HII_HANDLE handle) {
  gPendingHandle = handle;
  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnStringArrival, nullptr, &gStringArrival);
  if (EFI_ERROR(status)) return status;
  status = gBS->RegisterProtocolNotify(&gEfiHiiStringProtocolGuid, gStringArrival, &gStringRegistration);
  if (EFI_ERROR(status)) CancelInformationRows();
  return status;
}

}  // namespace

void CancelInformationRows() {
  if (gStringArrival != nullptr) gBS->CloseEvent(gStringArrival);
  gStringArrival = nullptr;
  gPendingHandle = nullptr;
}

void SetInformationRowReport(void (*report)(const char *line)) {
  gReport = report;
}

EFI_STATUS FillInformationRows(EFI_HII_HANDLE handle) {
  if (handle == nullptr) return EFI_INVALID_PARAMETER;
  const ProcessorFacts cpu = ReadProcessorFacts(BoardProcessor());
  // The processor's own brand string first: it is what the processor says it is, and short enough for a row
  // (the board's record may carry a longer marketing name, which its Quick View page breaks over two lines).
  FactText name = {};
  const bool named = FormatProcessorName(cpu.Brand, name) || BoardProcessorName(name);
  UINT64 memoryMb = DimmTotalMb();
  if (memoryMb == 0) memoryMb = MemoryMapMb();

  Row rows[kRowCount] = {
      {"Processor", board_menu::kStrProcessorName, name, named},
      {"Model", board_menu::kStrCpuModel, name, named},
      {"Installed Memory", board_menu::kStrInstalledMemory, {}, false},
      {"Cores / Threads", board_menu::kStrCpuCoresThreads, {}, false},
      {"L2 Cache", board_menu::kStrCpuL2Cache, {}, false},
      {"L3 Cache", board_menu::kStrCpuL3Cache, {}, false},
      {"Microcode", board_menu::kStrCpuMicrocode, {}, false},
  };
  rows[2].Known = FormatMemorySize(memoryMb, rows[2].Value);
  rows[3].Known = FormatCoresThreads(cpu.Cores, cpu.Threads, rows[3].Value);
  rows[4].Known = FormatCacheSize(cpu.L2Kb, rows[4].Value);
  rows[5].Known = FormatCacheSize(cpu.L3Kb, rows[5].Value);
  rows[6].Known = FormatMicrocode(cpu.Microcode, rows[6].Value);

  bool any = false;
  for (const Row &row : rows) {
    Report(row);
    any = any || row.Known;
  }
  if (!any) return EFI_SUCCESS;
  CancelInformationRows();
  for (UINTN i = 0; i < kRowCount; ++i) gRows[i] = rows[i];
  EFI_HII_STRING_PROTOCOL *strings = Locate<EFI_HII_STRING_PROTOCOL>(gEfiHiiStringProtocolGuid);
  if (strings == nullptr) return WaitForStrings(handle);
  return SetInEveryLanguage(strings, handle, gRows, kRowCount);
}

}  // namespace board::menu
