// The front-end and the rest of the engine reach the password, drive-security, driver-health, option-deletion and
// board-hook modules through weak declarations of their own. A declaration whose parameters differ names another
// function, which never links: the call is then skipped in silence. With the modules' headers in the same unit,
// any difference fails to compile (a second overload makes the address below ambiguous; another return type is
// refused outright).
#include <type_traits>

#include "engine/core/base/storage_controller_calls.h"
#include "engine/core/board_hooks/board_hooks.h"
#include "engine/core/boot/special_action_calls.h"
#include "engine/core/health/driver_health.h"
#include "engine/core/hooks/hook_overrides.h"
#include "engine/core/password/drive_security_calls.h"
#include "engine/core/password/password.h"
#include "engine/core/password/password_calls.h"
#include "engine/core/options/option_deletion.h"
#include "engine/core/security/drive_security.h"
#include "gui/frontend/frontend_calls.h"
#include "gui/frontend/order_list_calls.h"

static_assert(std::is_same_v<decltype(&RefreshHddSecurityRecord), void (*)(UINT8 *, UINT32)>);
static_assert(std::is_same_v<decltype(&UpdateIdeSecDevVariable), UINT16 (*)(UINT32)>);
static_assert(std::is_same_v<decltype(&DeleteBootOption), EFI_STATUS (*)(UINT16)>);
static_assert(std::is_same_v<decltype(&DeleteDriverOption), void (*)(UINT16)>);
static_assert(std::is_same_v<decltype(&RefreshDriverHealthList), EFI_STATUS (*)(UINT16)>);
static_assert(std::is_same_v<decltype(&ProcessDriverHealthNode), void (*)(CONTROL_INFO *, UINT16)>);
static_assert(std::is_same_v<decltype(&GetDriverHealthItemText), CHAR16 *(*)(UINT16)>);
static_assert(std::is_same_v<decltype(&IsAddInStorageController), BOOLEAN (*)(const EFI_DEVICE_PATH_PROTOCOL *)>);
static_assert(std::is_same_v<decltype(&SetHddPassword), EFI_STATUS (*)(CONTROL_INFO *, CHAR16 *)>);
static_assert(std::is_same_v<decltype(&PromptPostPassword), UINT8 (*)(UINT8, UINTN *)>);
