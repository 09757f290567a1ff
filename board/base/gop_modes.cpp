// Mode->Mode holds the offered number for every consumer. A driver may read it during its own calls (to find its
// current mode), so for the length of each call into the driver it holds the driver's number; calls nest (a console
// repaint from a timer inside a block transfer), so each restores what it found.
#include "board/base/gop_modes.h"

#include "board/base/trace.h"
#include "runtime/services.h"

namespace board {
namespace {

// Views are fixed records, never moved or freed: a call may be running in one while a notification adds another.
constexpr size_t kMaxGraphicsOutputs = 8;
constexpr size_t kMaxModes = 128;

struct ModeView {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_QUERY_MODE DriverQueryMode;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_SET_MODE DriverSetMode;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_BLT DriverBlt;
  UINT32 ModeCount;
  UINT32 ToDriver[kMaxModes];  // offered number -> the driver's
};

// One view per graphics output; an instance that went away leaves its view unused until its address comes back.
ModeView gViews[kMaxGraphicsOutputs];
size_t gViewCount = 0;
EFI_EVENT gGopArrival = nullptr;  // of the driver's whole life
VOID *gGopRegistration = nullptr;

ModeView *ViewOf(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop) {
  for (size_t i = 0; i < gViewCount; ++i) {
    if (gViews[i].Gop == gop) return &gViews[i];
  }
  return nullptr;
}

UINT32 ToDriver(const ModeView &view, UINT32 offered) {
  return offered < view.ModeCount ? view.ToDriver[offered] : offered;
}

UINT32 ToOffered(const ModeView &view, UINT32 driver) {
  for (UINT32 i = 0; i < view.ModeCount; ++i) {
    if (view.ToDriver[i] == driver) return i;
  }
  return driver;
}

// The driver's numbering in Mode->Mode for one call into the driver.
class DriverNumbering {
 public:
  DriverNumbering(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop, const ModeView &view)
      : mode_(gop->Mode), view_(view), saved_(gop->Mode->Mode) {
    mode_->Mode = ToDriver(view_, saved_);
  }
  ~DriverNumbering() { mode_->Mode = switched_ ? ToOffered(view_, mode_->Mode) : saved_; }
  // The driver switched modes: its new number, offered.
  void Switched() { switched_ = true; }

 private:
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE *mode_;
  const ModeView &view_;
  UINT32 saved_;
  bool switched_ = false;
};

EFI_STATUS EFIAPI QueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, UINT32 mode, UINTN *sizeOfInfo,
                            EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **info) {
  const ModeView *view = ViewOf(This);
  if (view == nullptr) return EFI_DEVICE_ERROR;
  DriverNumbering numbering(This, *view);
  return view->DriverQueryMode(This, ToDriver(*view, mode), sizeOfInfo, info);
}

EFI_STATUS EFIAPI SetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, UINT32 mode) {
  const ModeView *view = ViewOf(This);
  if (view == nullptr) return EFI_DEVICE_ERROR;
  DriverNumbering numbering(This, *view);
  const EFI_STATUS status = view->DriverSetMode(This, ToDriver(*view, mode));
  if (!EFI_ERROR(status)) numbering.Switched();
  return status;
}

EFI_STATUS EFIAPI Blt(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer,
                      EFI_GRAPHICS_OUTPUT_BLT_OPERATION operation, UINTN sourceX, UINTN sourceY, UINTN destinationX,
                      UINTN destinationY, UINTN width, UINTN height, UINTN delta) {
  const ModeView *view = ViewOf(This);
  if (view == nullptr) return EFI_DEVICE_ERROR;
  DriverNumbering numbering(This, *view);
  return view->DriverBlt(This, buffer, operation, sourceX, sourceY, destinationX, destinationY, width, height, delta);
}

std::vector<Resolution> DriverModes(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop) {
  std::vector<Resolution> modes;
  if (gop->Mode == nullptr) return modes;
  for (UINT32 i = 0; i < gop->Mode->MaxMode; ++i) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
    Resolution resolution = {0, 0};  // a mode that cannot be queried keeps its place and matches nothing
    if (!EFI_ERROR(gop->QueryMode(gop, i, &size, &info)) && info != nullptr) {
      if (size >= sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION)) {
        resolution = {info->HorizontalResolution, info->VerticalResolution};
      }
      gBS->FreePool(info);
    }
    modes.push_back(resolution);
  }
  return modes;
}

void OfferAll() {
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gBS->LocateHandleBuffer(ByProtocol, &gEfiGraphicsOutputProtocolGuid, nullptr, &count, &handles))) {
    return;
  }
  for (UINTN i = 0; i < count; ++i) {
    VOID *interface = nullptr;
    if (!EFI_ERROR(gBS->HandleProtocol(handles[i], &gEfiGraphicsOutputProtocolGuid, &interface))) {
      OfferModesOf(static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL *>(interface));
    }
  }
  gBS->FreePool(handles);
}

void EFIAPI OnGopArrival(EFI_EVENT /*event*/, VOID * /*context*/) {
  OfferAll();
}

}  // namespace

std::vector<UINT32> OfferedModeOrder(std::span<const Resolution> driverModes) {
  size_t firstWide = driverModes.size();
  size_t preferred = driverModes.size();
  for (size_t i = 0; i < driverModes.size(); ++i) {
    if (firstWide == driverModes.size() && driverModes[i].Width == kPreferredMode.Width) firstWide = i;
    if (driverModes[i].Width == kPreferredMode.Width && driverModes[i].Height == kPreferredMode.Height) {
      preferred = i;
      break;
    }
  }
  if (preferred == driverModes.size() || preferred == firstWide) return {};
  std::vector<UINT32> order;
  order.reserve(driverModes.size());
  for (size_t i = 0; i < driverModes.size(); ++i) {
    if (i == firstWide) order.push_back(static_cast<UINT32>(preferred));
    if (i != preferred) order.push_back(static_cast<UINT32>(i));
  }
  return order;
}

void OfferModesOf(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop) {
  if (gop == nullptr || gop->Mode == nullptr || gop->QueryMode == QueryMode) return;  // none, or offered already
  const std::vector<UINT32> order = OfferedModeOrder(DriverModes(gop));
  if (order.empty() || order.size() > kMaxModes) return;
  ModeView *view = ViewOf(gop);
  if (view == nullptr) {
    if (gViewCount == kMaxGraphicsOutputs) {
      Trace("too many graphics outputs: modes offered as the driver lists them");
      return;
    }
    view = &gViews[gViewCount++];
  }
  // Done with interrupts held off: a console repaint must not see the table half changed.
  const EFI_TPL old = gBS->RaiseTPL(TPL_HIGH_LEVEL);
  view->Gop = gop;
  view->DriverQueryMode = gop->QueryMode;
  view->DriverSetMode = gop->SetMode;
  view->DriverBlt = gop->Blt;
  view->ModeCount = static_cast<UINT32>(order.size());
  for (size_t i = 0; i < order.size(); ++i) view->ToDriver[i] = order[i];
  gop->QueryMode = QueryMode;
  gop->SetMode = SetMode;
  gop->Blt = Blt;
  gop->Mode->Mode = ToOffered(*view, gop->Mode->Mode);
  gBS->RestoreTPL(old);
  Trace("graphics modes offered with 1024 x 768 first");
}

EFI_STATUS StartGraphicsModes() {
  gViewCount = 0;
  OfferAll();
  EFI_STATUS status = gBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnGopArrival, nullptr, &gGopArrival);
  if (EFI_ERROR(status)) return status;
  return gBS->RegisterProtocolNotify(&gEfiGraphicsOutputProtocolGuid, gGopArrival, &gGopRegistration);
}

}  // namespace board
