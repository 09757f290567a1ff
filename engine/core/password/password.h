// Setup passwords and the login level: the two stored password records and their scramble, the password state,
// the login level with the "SystemAccess" variable it tells the platform, and the text-mode prompt that the POST
// and setup checks run when no popup provider takes it over. The drive unlock prompt borrows the prompt's pieces.
#pragma once

#include "uefi/base.h"

struct CONTROL_OBJECT;

// --- The stored records ---------------------------------------------------------------------------------------
// Engine variable 5, "ZYMQRXSetup": the user record, the administrator record (each CHAR16[20], all zero when not
// set), then a byte of another module.
inline constexpr EFI_GUID gEnginePasswordVariableGuid = EfiGuid("C811FA38-42C8-4579-A9BB-60E94EDDFB34");
inline constexpr CHAR16 kEnginePasswordVariableName[] = u"ZYMQRXSetup";
inline constexpr UINTN kPasswordChars = 20;
inline constexpr UINTN kPasswordRecordBytes = kPasswordChars * sizeof(CHAR16);
inline constexpr UINTN kUserRecordOffset = 0;
inline constexpr UINTN kAdministratorRecordOffset = kPasswordRecordBytes;
inline constexpr UINTN kEnginePasswordVariableBytes = 2 * kPasswordRecordBytes + 1;
// The variable stays away from the OS: non-volatile and boot-service access, never runtime.
inline constexpr UINT32 kEnginePasswordVariableAttributes = 0x3;

// Password state bits.
inline constexpr UINT8 kPasswordStateUser = 0x01;           // a user password is set (asked at POST)
inline constexpr UINT8 kPasswordStateAdministrator = 0x02;  // an administrator (setup) password is set

// "SystemAccess": 1 after a user login, 0 after an administrator login.
inline constexpr EFI_GUID gSystemAccessGuid = EfiGuid("E770BB69-BCB4-4D04-9E97-23FF9456FEAC");

// Named events of the prompt.
inline constexpr EFI_GUID gPasswordPromptStartEvent = EfiGuid("073E7E01-2611-4E85-B896-A3B6767CBA00");
inline constexpr EFI_GUID gPasswordAdministratorLoginEvent = EfiGuid("541D5A75-95EE-43C7-9E5D-2394DC486249");
inline constexpr EFI_GUID gPasswordUserLoginEvent = EfiGuid("AB1404CA-4801-4208-98BF-30D521DAD4D3");
inline constexpr EFI_GUID gPasswordFailedEvent = EfiGuid("D69240C0-DD40-4F2D-9863-4848DA6E615F");
inline constexpr EFI_GUID gPasswordPromptEndEvent = EfiGuid("B9B038B0-E2B6-4AAB-9435-4165ECFED032");

// Status codes of the prompt.
inline constexpr UINT32 kPasswordPromptProgressCode = 0x03051006;
inline constexpr UINT32 kPasswordFailedErrorCode = 0x03051001;
inline constexpr UINT32 kErrorCodeMajor = 0x80000002;  // EFI_ERROR_CODE | EFI_ERROR_MAJOR

// Engine strings of the prompt.
inline constexpr UINT16 kStrEnterPassword = 19;
inline constexpr UINT16 kStrInvalidPassword = 20;

// --- Scramble -------------------------------------------------------------------------------------------------
// In place over Size / 2 characters: upper-cases 'a'-'z', then XORs character j (1-based) with the low 16 bits of
// j times the build's multiplier. The padding is scrambled too, so records compare over all their bytes.
EFI_STATUS EncodePasswordDefault(CHAR16 *Password, UINTN Size);
// An empty password (first character 0) comes back as the argument itself; any other as a new pool copy of Size
// bytes passed through HOOK_ENCODE_PASSWORD, which the caller wipes and frees; NULL without memory. The copy holds
// the text up to its terminator (at most Size / 2 characters), zero-padded to Size bytes.
CHAR16 *EncodePassword(CHAR16 *Password, UINTN Size);

// --- State and login level ----------------------------------------------------------------------------------
// Bits kPasswordState*; 0 when engine variable 5 is not exactly 81 bytes.
UINT8 GetPasswordState();
// The 81 bytes of engine variable 5 (working cache, else storage), or NULL when it has another size. The caller
// wipes and frees the copy.
UINT8 *ReadEnginePasswordVariable();
// Records the login level; any level but 0 also writes "SystemAccess" and returns that write's status.
EFI_STATUS SetLoginLevel(UINT32 Level);
// TRUE when the password question of the control has a value in the working cache.
BOOLEAN IsPasswordSet(CONTROL_OBJECT *Control);

// Which record a typed text opens, before the password state is applied: kPasswordStateAdministrator,
// kPasswordStateUser or 0. Typed is upper-cased in place (it must hold kPasswordChars + 1 characters, zero after
// the text); a record matches the upper-cased text or its scramble over all 40 bytes.
UINT8 MatchTypedPassword(CHAR16 *Typed, const UINT8 *Variable);

// --- Prompt ---------------------------------------------------------------------------------------------------
// The text-mode prompt; the login level reached, 0 when every try failed. *Tries counts down.
UINT32 PromptForPassword(UINTN Reserved, UINTN *Tries);
// The engine's hook-default caller knows the prompt by this name.
UINT8 PromptPostPassword(UINT8 Mode, UINTN *Tries);

// The prompt's pieces; with a popup provider each is forwarded to its slot 10, 11 and 9.
EFI_STATUS DrawPasswordBox(UINT16 TitleToken, UINTN FieldWidth, UINTN *Column, UINTN *Row);
EFI_STATUS ShowPasswordMessage(UINTN Width, UINT16 Token, UINTN Column, UINTN Row, BOOLEAN WaitForEnter);
// Reads up to MaxChars printable characters into Buffer (MaxChars + 1 characters). EFI_ABORTED for ESC (Buffer
// empty), EFI_SUCCESS for Enter.
EFI_STATUS ReadPasswordField(CHAR16 *Buffer, UINTN MaxChars, UINTN Column, UINTN Row);

// Zeroes Size bytes so that the compiler keeps the writes even right before a free.
void WipeSecret(VOID *Buffer, UINTN Size);
