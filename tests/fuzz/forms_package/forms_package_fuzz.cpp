// The forms-package road under arbitrary IFR: the input becomes the forms package of a package list
// that is merged, read through every accessor, saved and reloaded, updated and removed while setup
// runs, and freed. Nothing may crash, hang, read outside the package or leak pool memory.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/base/pool.h"
#include "engine/forms/browser/form_browser.h"
#include "engine/forms/cache/cache_calls.h"
#include "engine/forms/ifr/ifr_accessors.h"
#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/unit/forms/forms_doubles.h"
#include "tests/unit/forms/ifr_builder.h"
#include "tests/unit/forms/setup_blob.h"

namespace {

constexpr EFI_GUID kListGuid = EfiGuid("0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9");

// Called after the merge, the update and the removal. The page count is asked for again each time,
// and pages or controls that report an error, or have no question opcode, are skipped rather than
// treated as failures.
void ReadEveryControl() {
  for (UINT32 page = 0; page < GetPageCount(); ++page) {
    UINT32 count = 0;
    if (EFI_ERROR(GetPageControlCount(page, &count))) continue;
    for (UINT32 at = 0; at < count; ++at) {
      CONTROL_INFO *control = nullptr;
      if (EFI_ERROR(GetPageControl(page, at, &control)) || control->QuestionOpcode == nullptr) continue;
      const UINT8 *op = control->QuestionOpcode;
      // Only the reads matter: the sum means nothing, and the volatile sink keeps the compiler
      // from dropping it.
      volatile UINT64 sink = GetIfrPromptToken(op) + GetIfrHelpToken(op) + GetIfrTitleToken(op) + GetIfrMinimum(op) +
                             GetIfrMaximum(op) + GetIfrStep(op) + GetIfrStorageWidth(op) +
                             GetControlStorageWidth(control) + GetControlStorageOffset(control) +
                             GetSuppressIfValue(control->ConditionOpcode, op);
      (void)sink;
      UINT16 *tokens = nullptr;
      UINT64 *values = nullptr;
      UINT16 options = 0;
      // On success both arrays are ours to free; keeping either would trip the allocation check
      // that ends the run.
      if (!EFI_ERROR(CollectIfrOptions(control, &tokens, &values, &options))) {
        FreePoolAndNull(&tokens);
        FreePoolAndNull(&values);
      }
    }
  }
}

// Pages are submitted before they are discarded, and the visited marks are cleared once at the
// end, after the last page.
void SaveAndReloadEveryPage() {
  for (UINT32 page = 0; page < GetPageCount(); ++page) {
    SubmitForm(page);
    DiscardForm(page);
  }
  ClearVisitedPages();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // 65535 bytes still go through; 65536 return before the fake firmware is built.
  if (size > 0xFFFF) return 0;
  fake_uefi::Options options;
  options.Graphics = false;
  options.Pointers = false;
  fake_uefi::FakeUefi uefi(options);
  uefi.AllowLeaks();  // checked below, without a test around
  {
    // One process runs many inputs, so globals left by the previous one are reset first.
    forms_test::ResetWorld();
    EFI_HII_DATABASE_PROTOCOL *database = uefi.Hii().Database();
    std::vector<UINT8> blob = forms_test::EmptySetupBlob(55);
    // The pointer leads into blob, which lives until this block closes; DetachSetupData runs
    // before that.
    AttachSetupData(reinterpret_cast<SETUP_DATA *>(blob.data()));
    const std::vector<UINT8> ifr(data, data + size);
    const auto list = fake_uefi::PackageListBytes(kListGuid, {fake_uefi::FormsPackageBytes(ifr)});
    const auto *header = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list.data());
    const EFI_HII_HANDLE handle = uefi.Hii().Add(list);

    // A refused merge skips the steps inside but not the teardown below, so refusals are checked
    // for leaks too.
    if (MergeHiiFormSets() == EFI_SUCCESS) {
      BuildVariableCache(&gVariableCache, nullptr);
      ReadEveryControl();
      SaveAndReloadEveryPage();
      // The update passes the same bytes that were added, so it exercises replacement with an
      // identical list.
      database->UpdatePackageList(database, handle, header);  // a forms update while setup runs
      ProcessPackageNotifications();
      ReadEveryControl();
      database->RemovePackageList(database, handle);
      ProcessPackageNotifications();
      SaveAndReloadEveryPage();
      FlushDynamicPageChanges();
      ReadEveryControl();
    }
    FreeDynamicSetupData();
    ClearVisitedPages();
    forms_test::ResetWorld();
    DetachSetupData();
  }
  // This must stay after the teardown, since pool memory still held by live setup data would count
  // as a leak.
  if (uefi.LiveAllocations() != 0) std::abort();
  return 0;
}
