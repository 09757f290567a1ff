// Question-level operations shared by the text-mode controls, the pages, the driver callbacks and the graphical
// front-end: where a question lies in its variable, its options, its date or time, its refresh from storage, the
// special-condition lookups, and the notifications to its driver.
#pragma once

#include "setup_data.h"
#include "uefi/base.h"
#include "uefi/runtime_services.h"

// A question's storage offset: its VarStoreInfo, or 0 for a name/value store (whose VarStoreInfo is a name). With
// Control given the store is told by the control's own variable record; without it, by a name/value store of the
// current page's formset with the question's VarStoreId. 0 for opcodes without storage and for NULL.
UINT16 GetIfrStorageOffset(const UINT8 *QuestionOpcode, const CONTROL_INFO *Control = nullptr);

// The options of a ONE_OF, ORDERED_LIST or CHECKBOX: *Tokens and *Values are replaced by new pool arrays of
// *Count entries (Values may be NULL); Interactive and QuestionId, when given, report a CALLBACK question.
EFI_STATUS GetOptionList(CONTROL_INFO *Control, EFI_HII_HANDLE *Handle, UINT16 **Tokens, UINT64 **Values, UINT16 *Count,
                         UINT16 *Interactive, UINT16 *QuestionId);
// The bytes a control's value takes, by control type.
UINT16 GetControlDataWidth(const CONTROL_INFO *Control);
// A question stored in the setup passwords (5) or the drive-security record (6).
BOOLEAN IsEnginePasswordControl(const CONTROL_INFO *Control);

EFI_STATUS GetDateTimeValue(const CONTROL_INFO *Control, EFI_TIME *Time);
EFI_STATUS SetDateTimeValue(const CONTROL_INFO *Control, const EFI_TIME *Time);

// The question's stored bytes win over the cache: EFI_SUCCESS also when nothing changed or storage could not be
// read; EFI_UNSUPPORTED for control types that are not refreshed.
EFI_STATUS RefreshQuestionValue(CONTROL_INFO *Control);

EFI_STATUS FindControlIndexByQuestionId(UINT32 PageIndex, UINT16 QuestionId, UINT32 *Index);
BOOLEAN IsPageInputLocked(UINT32 PageIndex);

// The variable of the question that the control's first condition tests; 0 when none.
UINT32 GetConditionVarIndex(const CONTROL_INFO *Control);
// The EQ_ID_VAL or EQ_ID_VAL_LIST of the control's special condition, or NULL.
const UINT8 *FindSpecialCondition(const CONTROL_INFO *Control, UINT32 *VarIndex, SPECIAL_CONTROL_INFO **Record);
// The value the special condition compares; kNotSpecialControl for an ordinary control.
inline constexpr UINT16 kNotSpecialControl = 0xFFFE;
UINT16 GetSpecialControlValue(const CONTROL_INFO *Control, SPECIAL_CONTROL_INFO **Record);
// Copies the control's condition bytes and question opcode into a new buffer with room for Extra 28-byte
// options behind it, points the control at the copies and returns the copied question opcode (NULL on failure).
UINT8 *CloneControlOpcodes(UINTN Extra, CONTROL_INFO *Control);

// CHANGED with a 64-bit value to the package list's driver; the status of the flush that follows.
EFI_STATUS NotifyQuestionChanged(EFI_HII_HANDLE Handle, UINT16 QuestionId, UINT64 Value);
inline constexpr UINT16 kNoQuestionId = 0xFFFE;
// Routes an ACTION's QuestionConfig string.
EFI_STATUS RouteActionConfig(const CONTROL_INFO *Control);
// Empties a string in every language of the engine's language list.
void ClearStringInAllLanguages(EFI_HII_HANDLE Handle, EFI_STRING_ID StringId);
