// The network connection page: its layout and look, the panels, and the handlers of its buttons.
#include "gui/frontend/internet/connection_page.h"

#include <array>
#include <utility>

#include "data/attribute_table.h"
#include "data/theme/theme.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/base/pool.h"
#include "engine/core/hii/engine_strings.h"
#include "gui/frontend/hii_text.h"
#include "gui/frontend/internet/internet_update.h"
#include "gui/frontend/item_binding.h"
#include "gui/frontend/popup_tree.h"
#include "gui/toolkit/control.h"
#include "gui/toolkit/element.h"
#include "gui/toolkit/value_text.h"
#include "protocols/post_manager.h"
#include "runtime/services.h"

ITEM_NODE *gNetworkConnectionPageRoot = nullptr;

void OnConnTypeDhcp(ITEM_DESCRIPTOR *, void *);
void OnConnTypePppoe(ITEM_DESCRIPTOR *, void *);
void OnConnTypeFixedIp(ITEM_DESCRIPTOR *, void *);
void OnConnTypeNext(ITEM_DESCRIPTOR *, void *);
void OnConnSettingsOk(ITEM_DESCRIPTOR *, void *);
void OnConnSettingsBack(ITEM_DESCRIPTOR *, void *);
void OnConnMessageOk(ITEM_DESCRIPTOR *, void *);

// The Cancel handler this page shares with the boot menu; the page shows its root itself when it is absent.
void ReturnToPageRoot(ITEM_DESCRIPTOR *, void *) __attribute__((weak));

namespace {

using namespace attribute_table;

constexpr UINTN kTraceLevel = ~static_cast<UINTN>(0);
constexpr UINT32 kKeyActionEnter = 9;
constexpr UINT32 kEditStyleOctet = 111;
constexpr UINT32 kText = DISPLAY_STYLE_TEXT;
constexpr UINT32 kAttrLabelVerticalAlignment = 328;
constexpr UINTN kDualAdapterCount = 2;

UINT32 gCurrentPanel = 0;

void OnCancel(ITEM_DESCRIPTOR *descriptor, void *value) {
  auto shared = &ReturnToPageRoot;
  if (shared != nullptr) {
    shared(descriptor, value);
  } else {
    ShowUpdatePageRoot();
  }
}
void OnDownload(ITEM_DESCRIPTOR *, void *) {
  DownloadAndFlash();
}

// ----------------------------------------------------------------------------------------------
// The layout: the root with its shade, then each panel with its rows. Row ids are the item keys.

enum : UINT32 {
  kKeyRoot = 0x7000,
  kKeyShade,
  // Texts without handlers.
  kKeyTypeTitle,
  kKeyTypePrompt,
  kKeyTypeLine,
  kKeyPppoeTitle,
  kKeyPppoePrompt,
  kKeyPppoeLine,
  kKeyAccountLabel,
  kKeyPasswordLabel,
  kKeyFixedTitle,
  kKeyFixedPrompt,
  kKeyFixedLine,
  kKeyAddressLabel,                     // four labels follow
  kKeyFirstDot = kKeyAddressLabel + 4,  // twelve dots follow
  kKeyNoteAccent = kKeyFirstDot + 12,
  kKeyNoteTitle,
  kKeyNoteLatest,
  kKeyNoteQuestion,
  kKeyNoteLine,
  kKeyMessageAccent,
};

struct RowSpec {
  ITEM_HANDLER Handler;
  UINT32 StringId;
  UINT32 Style;
  UINT32 Type;
  UINT32 Parent;
  UINT32 Key;
};

constexpr UINT16 kAddressLabels[4] = {kStrIpAddress, kStrSubnetMask, kStrDefaultGateway, kStrPrimaryDns};

constexpr RowSpec kFixedRows[] = {
    {OnCancel, 0, 0, kWidgetPopupContainer, 0, kKeyRoot},
    {nullptr, 0, 0, kWidgetImage, kKeyRoot, kKeyShade},
    // Connection type.
    {nullptr, 0, 0, kWidgetPageContainer, kKeyRoot, kPanelConnectionType},
    {nullptr, kStrNetworkConnection, kText, kWidgetStaticText, kPanelConnectionType, kKeyTypeTitle},
    {nullptr, kStrSelectConnectionType, kText, kWidgetStaticText, kPanelConnectionType, kKeyTypePrompt},
    {nullptr, 0, 0, kWidgetSeparator, kPanelConnectionType, kKeyTypeLine},
    {OnConnTypeDhcp, kStrDhcp, kText, kWidgetButton, kPanelConnectionType, kItemDhcp},
    {OnConnTypePppoe, kStrPppoe, kText, kWidgetButton, kPanelConnectionType, kItemPppoe},
    {OnConnTypeFixedIp, kStrFixedIp, kText, kWidgetButton, kPanelConnectionType, kItemFixedIp},
    {OnConnTypeNext, kStrNext, kText, kWidgetButton, kPanelConnectionType, kItemNext},
    {OnCancel, kStrCancel, kText, kWidgetButton, kPanelConnectionType, kItemTypeCancel},
    // PPPoE.
    {nullptr, 0, 0, kWidgetPageContainer, kKeyRoot, kPanelPppoe},
    {nullptr, kStrPppoeTitle, kText, kWidgetStaticText, kPanelPppoe, kKeyPppoeTitle},
    {nullptr, kStrPppoePrompt, kText, kWidgetStaticText, kPanelPppoe, kKeyPppoePrompt},
    {nullptr, 0, 0, kWidgetSeparator, kPanelPppoe, kKeyPppoeLine},
    {nullptr, kStrAccount, kText, kWidgetStaticText, kPanelPppoe, kKeyAccountLabel},
    {nullptr, 0, kText, kWidgetEditBox, kPanelPppoe, kItemAccount},
    {nullptr, kStrPassword, kText, kWidgetStaticText, kPanelPppoe, kKeyPasswordLabel},
    {nullptr, 0, DISPLAY_STYLE_PASSWORD, kWidgetEditBox, kPanelPppoe, kItemPassword},
    {OnConnSettingsBack, kStrBack, kText, kWidgetButton, kPanelPppoe, kItemPppoeBack},
    {OnConnSettingsOk, kStrOk, kText, kWidgetButton, kPanelPppoe, kItemPppoeOk},
    // Fixed IP: the title rows; the address rows follow from the generator.
    {nullptr, 0, 0, kWidgetPageContainer, kKeyRoot, kPanelFixedIp},
    {nullptr, kStrFixedIpTitle, kText, kWidgetStaticText, kPanelFixedIp, kKeyFixedTitle},
    {nullptr, kStrFixedIpPrompt, kText, kWidgetStaticText, kPanelFixedIp, kKeyFixedPrompt},
    {nullptr, 0, 0, kWidgetSeparator, kPanelFixedIp, kKeyFixedLine},
    {OnConnSettingsBack, kStrBack, kText, kWidgetButton, kPanelFixedIp, kItemFixedBack},
    {OnConnSettingsOk, kStrOk, kText, kWidgetButton, kPanelFixedIp, kItemFixedOk},
    // Note.
    {nullptr, 0, 0, kWidgetPageContainer, kKeyRoot, kPanelNote},
    {nullptr, 0, 0, kWidgetImage, kPanelNote, kKeyNoteAccent},
    {nullptr, kStrNote, kText, kWidgetStaticText, kPanelNote, kKeyNoteTitle},
    {nullptr, kStrLatestFile, kText, kWidgetStaticText, kPanelNote, kKeyNoteLatest},
    {nullptr, kStrLatestFileName, kText, kWidgetStaticText, kPanelNote, kItemFileName},
    {nullptr, kStrDownloadQuestion, kText, kWidgetStaticText, kPanelNote, kKeyNoteQuestion},
    {nullptr, 0, 0, kWidgetSeparator, kPanelNote, kKeyNoteLine},
    {nullptr, kStrDownloading, kText, kWidgetStaticText, kPanelNote, kItemDownloading},
    {OnDownload, kStrNoteOk, kText, kWidgetButton, kPanelNote, kItemNoteOk},
    {OnCancel, kStrCancel, kText, kWidgetButton, kPanelNote, kItemNoteCancel},
    // Message.
    {nullptr, 0, 0, kWidgetPageContainer, kKeyRoot, kPanelMessage},
    {nullptr, 0, 0, kWidgetImage, kPanelMessage, kKeyMessageAccent},
    {nullptr, kStrResultTitle, kText, kWidgetStaticText, kPanelMessage, kItemResultTitle},
    {nullptr, kStrResultText, kText, kWidgetStaticText, kPanelMessage, kItemResultText},
    {OnConnMessageOk, kStrOk, kText, kWidgetButton, kPanelMessage, kItemMessageOk},
};
constexpr UINTN kFixedRowCount = sizeof(kFixedRows) / sizeof(kFixedRows[0]);
// Four labels, sixteen octet boxes and twelve dots.
constexpr UINTN kAddressRowCount = 4 + 16 + 12;
constexpr UINTN kRowCount = kFixedRowCount + kAddressRowCount;

constexpr LAYOUT_ROW RowOf(const RowSpec &spec) {
  return {spec.Handler, spec.StringId, spec.Style, spec.Type, spec.Parent, spec.Key, spec.Key};
}

constexpr auto kLayout = [] {
  std::array<LAYOUT_ROW, kRowCount> rows{};
  UINTN n = 0;
  for (const RowSpec &spec : kFixedRows) rows[n++] = RowOf(spec);
  for (UINT32 address = 0; address < 4; ++address) {
    rows[n++] =
        RowOf({nullptr, kAddressLabels[address], kText, kWidgetStaticText, kPanelFixedIp, kKeyAddressLabel + address});
    for (UINT32 octet = 0; octet < 4; ++octet) {
      rows[n++] = RowOf(
          {nullptr, 0, DISPLAY_STYLE_INT16, kWidgetEditBox, kPanelFixedIp, kItemFirstOctet + address * 4 + octet});
      if (octet < 3) {
        rows[n++] =
            RowOf({nullptr, kStrOctetDot, kText, kWidgetStaticText, kPanelFixedIp, kKeyFirstDot + address * 3 + octet});
      }
    }
  }
  return rows;
}();
static_assert(kLayout.size() == kRowCount);

bool IsOctetKey(UINT32 key) {
  return key >= kItemFirstOctet && key < kItemFirstOctet + kAddressOctets;
}

UINT32 KindOfRow(const LAYOUT_ROW &row) {
  if (row.Id == kKeyRoot) return ITEM_KIND_POPUP_ROOT_3;
  if (IsOctetKey(row.Id)) return ITEM_KIND_ADDRESS_OCTET + (row.Id - kItemFirstOctet);
  if (row.Id == kItemAccount) return ITEM_KIND_EDIT_TEXT_2;
  if (row.Id == kItemPassword) return ITEM_KIND_EDIT_TEXT_3;
  return row.ControlType == kWidgetButton ? ITEM_KIND_BUTTON : ITEM_KIND_TEXT;
}

// The edit boxes have no handler of their own, yet their values must reach the page's buffers through the
// item event handler: they report their events all the same.
void DressNode(ITEM_NODE *node, const LAYOUT_ROW &row) {
  if (row.Id == kItemAccount || row.Id == kItemPassword) {
    node->EditStyle = EDIT_STYLE_PLAIN;
    node->Interactive = 1;
  }
  if (IsOctetKey(row.Id)) {
    node->EditStyle = kEditStyleOctet;
    node->Interactive = 1;
  }
}

// ----------------------------------------------------------------------------------------------
// The look, on the 1024 x 768 design screen. Every panel has the same width and place; rows are placed in
// the panel.

constexpr INT32 kPanelWidth = theme::Space(140);
constexpr INT32 kPanelX = (theme::kDesignWidth - kPanelWidth) / 2;
constexpr INT32 kPanelY = theme::Space(40);
constexpr INT32 kInset = theme::Space(6);
constexpr INT32 kInner = kPanelWidth - 2 * kInset;
constexpr INT32 kTitleY = kInset;
constexpr INT32 kTitleHeight = theme::Space(8);
constexpr INT32 kPromptY = kTitleY + kTitleHeight + theme::Space(2);
constexpr INT32 kPromptHeight = theme::Space(6);
constexpr INT32 kLineY = kPromptY + kPromptHeight + theme::Space(3);
constexpr INT32 kBodyY = kLineY + theme::Space(6);
constexpr INT32 kFieldHeight = theme::Space(9);
constexpr INT32 kButtonWidth = theme::Space(30);
constexpr INT32 kChoiceWidth = (kInner - 2 * theme::kGap) / 3;
constexpr INT32 kChoiceHeight = theme::Space(12);
constexpr INT32 kLabelWidth = theme::Space(50);
constexpr INT32 kFieldX = kInset + kLabelWidth + theme::kGap;
constexpr INT32 kFieldWidth = kInner - kLabelWidth - theme::kGap;
constexpr INT32 kRowStep = kFieldHeight + theme::Space(3);
constexpr INT32 kOctetWidth = theme::Space(16);
constexpr INT32 kDotWidth = theme::Space(4);
static_assert(kFieldX + 4 * kOctetWidth + 3 * kDotWidth <= kInset + kInner, "the octets fit the panel");

constexpr INT32 kTypeButtonsY = kBodyY + kChoiceHeight + theme::Space(6);
constexpr INT32 kTypeHeight = kTypeButtonsY + kFieldHeight + kInset;
constexpr INT32 kPppoeButtonsY = kBodyY + 2 * kRowStep + theme::Space(3);
constexpr INT32 kPppoeHeight = kPppoeButtonsY + kFieldHeight + kInset;
constexpr INT32 kFixedButtonsY = kBodyY + 4 * kRowStep + theme::Space(3);
constexpr INT32 kFixedHeight = kFixedButtonsY + kFieldHeight + kInset;
constexpr INT32 kNoteNameY = kPromptY + kPromptHeight + theme::Space(1);
constexpr INT32 kNoteQuestionY = kNoteNameY + kPromptHeight + theme::Space(4);
constexpr INT32 kNoteQuestionHeight = theme::Space(12);
constexpr INT32 kNoteLineY = kNoteQuestionY + kNoteQuestionHeight + theme::Space(3);
constexpr INT32 kNoteDownloadingY = kNoteLineY + theme::Space(3);
constexpr INT32 kNoteButtonsY = kNoteDownloadingY + kPromptHeight + theme::Space(3);
constexpr INT32 kNoteHeight = kNoteButtonsY + kFieldHeight + kInset;
constexpr INT32 kMessageTextY = kTitleY + kTitleHeight + theme::Space(3);
constexpr INT32 kMessageTextHeight = theme::Space(14);
constexpr INT32 kMessageButtonsY = kMessageTextY + kMessageTextHeight + theme::Space(4);
constexpr INT32 kMessageHeight = kMessageButtonsY + kFieldHeight + kInset;
static_assert(kPanelY + kFixedHeight <= theme::kDesignHeight - theme::Space(8), "the tallest panel fits the screen");

// The two buttons at a panel's foot: the second at the right edge, the first beside it.
constexpr INT32 kRightButtonX = kInset + kInner - kButtonWidth;
constexpr INT32 kLeftButtonX = kRightButtonX - kButtonWidth - theme::kGap;

constexpr auto ButtonLook(UINT32 key, INT32 x, INT32 y, INT32 width, INT32 height) {
  return Item(key, X(x), Y(y), Width(width), Height(height), FontSize(theme::kFontBody), TextColor(theme::Text),
              FocusedTextColor(theme::TextOnAccent), BoxFill(theme::SurfaceRaised), FocusedBoxFill(theme::Accent),
              HoveredBoxFill(theme::BorderStrong), Border(theme::BorderStrong), FocusedBorder(theme::Accent),
              HoveredBorder(theme::Accent), ShowFill(true), ShowBorder(true), Focusable(true),
              Attribute(ATTR_CLASS_VALUE, 1), Attribute(kAttrLabelVerticalAlignment, 1));
}

constexpr auto PanelLook(UINT32 key, INT32 height) {
  return Item(key, X(kPanelX), Y(kPanelY), Width(kPanelWidth), Height(height), Fill(theme::SurfaceRaised),
              Border(theme::BorderStrong), ShowFill(true), ShowBorder(true));
}

constexpr auto TitleLook(UINT32 key) {
  return Item(key, X(kInset), Y(kTitleY), Width(kInner), Height(kTitleHeight), FontSize(theme::kFontTitle),
              TextColor(theme::Text));
}

constexpr auto PromptLook(UINT32 key, INT32 y = kPromptY, INT32 height = kPromptHeight,
                          UINT32 color = theme::TextMuted) {
  return Item(key, X(kInset), Y(y), Width(kInner), Height(height), FontSize(theme::kFontBody), TextColor(color));
}

constexpr auto LineLook(UINT32 key, INT32 y) {
  return Item(key, X(kInset), Y(y), Width(kInner), Height(1), Fill(theme::Border), ShowFill(true));
}

constexpr auto LabelLook(UINT32 key, INT32 x, INT32 y, INT32 width) {
  return Item(key, X(x), Y(y), Width(width), Height(kFieldHeight), FontSize(theme::kFontBody), TextColor(theme::Text),
              Attribute(kAttrLabelVerticalAlignment, 1));
}

constexpr auto FieldLook(UINT32 key, INT32 x, INT32 y, INT32 width) {
  return Item(key, X(x), Y(y), Width(width), Height(kFieldHeight), FontSize(theme::kFontBody), TextColor(theme::Text),
              BoxFill(theme::Background), Border(theme::BorderStrong), FocusedBorder(theme::Accent),
              HoveredBorder(theme::Accent), ShowBorder(true), Focusable(true), HorizontalInset(theme::Space(2)));
}

constexpr auto AccentLook(UINT32 key) {
  return Item(key, X(0), Y(0), Width(kPanelWidth), Height(2), Fill(theme::Accent), ShowFill(true));
}

constexpr INT32 AddressY(UINT32 address) {
  return kBodyY + static_cast<INT32>(address) * kRowStep;
}
constexpr INT32 OctetX(UINT32 octet) {
  return kFieldX + static_cast<INT32>(octet) * (kOctetWidth + kDotWidth);
}

// I runs over the sixteen octets, D over the twelve dots (after the first three octets of each address).
template <UINT32... I, UINT32... D>
constexpr auto MakeTable(std::integer_sequence<UINT32, I...>, std::integer_sequence<UINT32, D...>) {
  return AttributeTable(
      Item(kKeyRoot, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight)),
      Item(kKeyShade, X(0), Y(0), Width(theme::kDesignWidth), Height(theme::kDesignHeight), Fill(theme::Scrim),
           ShowFill(true)),
      PanelLook(kPanelConnectionType, kTypeHeight), TitleLook(kKeyTypeTitle), PromptLook(kKeyTypePrompt),
      LineLook(kKeyTypeLine, kLineY), ButtonLook(kItemDhcp, kInset, kBodyY, kChoiceWidth, kChoiceHeight),
      ButtonLook(kItemPppoe, kInset + kChoiceWidth + theme::kGap, kBodyY, kChoiceWidth, kChoiceHeight),
      ButtonLook(kItemFixedIp, kInset + 2 * (kChoiceWidth + theme::kGap), kBodyY, kChoiceWidth, kChoiceHeight),
      ButtonLook(kItemNext, kLeftButtonX, kTypeButtonsY, kButtonWidth, kFieldHeight),
      ButtonLook(kItemTypeCancel, kRightButtonX, kTypeButtonsY, kButtonWidth, kFieldHeight),
      PanelLook(kPanelPppoe, kPppoeHeight), TitleLook(kKeyPppoeTitle), PromptLook(kKeyPppoePrompt),
      LineLook(kKeyPppoeLine, kLineY), LabelLook(kKeyAccountLabel, kInset, kBodyY, kLabelWidth),
      FieldLook(kItemAccount, kFieldX, kBodyY, kFieldWidth),
      LabelLook(kKeyPasswordLabel, kInset, kBodyY + kRowStep, kLabelWidth),
      FieldLook(kItemPassword, kFieldX, kBodyY + kRowStep, kFieldWidth),
      ButtonLook(kItemPppoeBack, kLeftButtonX, kPppoeButtonsY, kButtonWidth, kFieldHeight),
      ButtonLook(kItemPppoeOk, kRightButtonX, kPppoeButtonsY, kButtonWidth, kFieldHeight),
      PanelLook(kPanelFixedIp, kFixedHeight), TitleLook(kKeyFixedTitle), PromptLook(kKeyFixedPrompt),
      LineLook(kKeyFixedLine, kLineY), LabelLook(kKeyAddressLabel + 0, kInset, AddressY(0), kLabelWidth),
      LabelLook(kKeyAddressLabel + 1, kInset, AddressY(1), kLabelWidth),
      LabelLook(kKeyAddressLabel + 2, kInset, AddressY(2), kLabelWidth),
      LabelLook(kKeyAddressLabel + 3, kInset, AddressY(3), kLabelWidth),
      FieldLook(kItemFirstOctet + I, OctetX(I % 4), AddressY(I / 4), kOctetWidth)...,
      Item(kKeyFirstDot + D, X(OctetX(D % 3) + kOctetWidth), Y(AddressY(D / 3)), Width(kDotWidth), Height(kFieldHeight),
           FontSize(theme::kFontBody), TextColor(theme::TextMuted), Attribute(ATTR_CLASS_VALUE, 1),
           Attribute(kAttrLabelVerticalAlignment, 1))...,
      ButtonLook(kItemFixedBack, kLeftButtonX, kFixedButtonsY, kButtonWidth, kFieldHeight),
      ButtonLook(kItemFixedOk, kRightButtonX, kFixedButtonsY, kButtonWidth, kFieldHeight),
      PanelLook(kPanelNote, kNoteHeight), AccentLook(kKeyNoteAccent), TitleLook(kKeyNoteTitle),
      PromptLook(kKeyNoteLatest), PromptLook(kItemFileName, kNoteNameY, kPromptHeight, theme::Accent),
      PromptLook(kKeyNoteQuestion, kNoteQuestionY, kNoteQuestionHeight, theme::Text),
      LineLook(kKeyNoteLine, kNoteLineY), PromptLook(kItemDownloading, kNoteDownloadingY),
      ButtonLook(kItemNoteOk, kLeftButtonX, kNoteButtonsY, kButtonWidth, kFieldHeight),
      ButtonLook(kItemNoteCancel, kRightButtonX, kNoteButtonsY, kButtonWidth, kFieldHeight),
      PanelLook(kPanelMessage, kMessageHeight), AccentLook(kKeyMessageAccent), TitleLook(kItemResultTitle),
      PromptLook(kItemResultText, kMessageTextY, kMessageTextHeight, theme::Text),
      ButtonLook(kItemMessageOk, kRightButtonX, kMessageButtonsY, kButtonWidth, kFieldHeight));
}

constexpr auto kTable = MakeTable(std::make_integer_sequence<UINT32, 16>{}, std::make_integer_sequence<UINT32, 12>{});

constexpr UINT32 kPanels[] = {kPanelConnectionType, kPanelPppoe, kPanelFixedIp, kPanelNote, kPanelMessage};

ITEM_NODE *NodeOfKey(UINT32 key) {
  return gNetworkConnectionPageRoot != nullptr ? FindNodeByRowId(gNetworkConnectionPageRoot, key) : nullptr;
}

void SetNodeVisible(UINT32 key, bool visible) {
  ITEM_NODE *node = NodeOfKey(key);
  CElement *element = node != nullptr ? NodeElement(node) : nullptr;
  if (element == nullptr) return;
  element->SetVisible(visible);
  CElement *parent = element->GetParent();
  if (parent != nullptr) {
    if (visible) {
      parent->BringToFront(element);
    } else {
      parent->SendToBack(element);
    }
  }
  element->MarkDirty();
}

void SendEnter(UINT32 key) {
  ITEM_NODE *node = NodeOfKey(key);
  if (node != nullptr && node->Widget != nullptr) node->Widget->OnKey(kKeyActionEnter);
}

// The connection-type buttons: the first press marks the choice, a second press (or Next) acts on it.
void ChooseConnectionType(UINT8 type) {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  if (state.PendingChoice != type) {
    state.PendingChoice = type;
    return;
  }
  state.PendingChoice = 0;
  state.ConnectionType = type;
  switch (type) {
    case kConnectionDhcp:
      InstallNetworkProtocols();
      if (BringUpConnection() == EFI_SUCCESS) FetchFirmwareIndex();
      return;
    case kConnectionPppoe:
      ShowConnPanel(kPanelPppoe, kItemAccount);
      return;
    default:
      ShowConnPanel(kPanelFixedIp, kItemFirstOctet);
      return;
  }
}

// Fixed addresses: only adapters whose addresses can be set by hand are tried, the second one after a
// failure on the first.
void ConnectWithFixedAddresses() {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  InstallNetworkProtocols();
  FreePoolAndNull(&state.ConfigHandles);
  state.ConfigHandleCount = 0;
  EFI_STATUS status = gBS->LocateHandleBuffer(ByProtocol, &gEfiIp4ConfigProtocolGuid, nullptr, &state.ConfigHandleCount,
                                              &state.ConfigHandles);
  if (EFI_ERROR(status)) {
    DebugPrint(kTraceLevel, "Locate Handle Buffer support Ip4 Config = %r\n", status);
    state.ConfigHandles = nullptr;
    state.ConfigHandleCount = 0;
    // Without a configurable adapter nothing can connect: say so rather than do nothing.
    ShowConnectionResult(kResultNoLink);
    return;
  }
  state.AdapterIndex = 0;
  status = BringUpConnection();
  if (EFI_ERROR(status) && state.ConfigHandleCount == kDualAdapterCount) {
    state.AdapterIndex = 1;
    status = BringUpConnection();
  }
  if (status == EFI_SUCCESS) {
    FetchFirmwareIndex();
  } else {
    ShowConnectionResult(kResultNoLink);
  }
}

}  // namespace

// ----------------------------------------------------------------------------------------------
// Handlers.

void OnConnTypeDhcp(ITEM_DESCRIPTOR *, void *) {
  ChooseConnectionType(kConnectionDhcp);
}
void OnConnTypePppoe(ITEM_DESCRIPTOR *, void *) {
  ChooseConnectionType(kConnectionPppoe);
}
void OnConnTypeFixedIp(ITEM_DESCRIPTOR *, void *) {
  ChooseConnectionType(kConnectionFixedIp);
}
void OnConnTypeNext(ITEM_DESCRIPTOR *, void *) {
  const UINT8 choice = gInternetUpdate.PendingChoice;
  if (choice != 0) ChooseConnectionType(choice);
}

void OnConnSettingsBack(ITEM_DESCRIPTOR *, void *) {
  gInternetUpdate.PendingChoice = 0;
  ShowConnPanel(kPanelConnectionType, kItemDhcp);
}

void OnConnSettingsOk(ITEM_DESCRIPTOR *, void *) {
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  if (state.ConnectionType == kConnectionPppoe) {
    TakeOverPanelEdits(kPanelPppoe);
    InstallNetworkProtocols();
    if (BringUpConnection() == EFI_SUCCESS) FetchFirmwareIndex();
    return;
  }
  if (state.ConnectionType == kConnectionFixedIp) {
    TakeOverPanelEdits(kPanelFixedIp);
    ConnectWithFixedAddresses();
  }
}

void OnConnMessageOk(ITEM_DESCRIPTOR *, void *) {
  ShowUpdatePageRoot();
}

// ----------------------------------------------------------------------------------------------
// The page.

ITEM_NODE *BuildNetworkConnectionPage() {
  ReleaseNetworkConnectionPage();
  INTERNET_UPDATE_STATE &state = gInternetUpdate;
  SetItemTextBuffer(ITEM_KIND_EDIT_TEXT_2, state.Account, static_cast<UINT16>(kAccountChars));
  SetItemTextBuffer(ITEM_KIND_EDIT_TEXT_3, state.Password, static_cast<UINT16>(kAccountChars));
  LAYOUT_BUILD build{};
  build.Rows = kLayout.data();
  build.RowCount = kLayout.size();
  build.Attributes = kTable.data();
  build.KindOfRow = KindOfRow;
  build.DressNode = DressNode;
  gNetworkConnectionPageRoot = BuildLayoutTree(build);
  gCurrentPanel = 0;
  return gNetworkConnectionPageRoot;
}

void ReleaseNetworkConnectionPage() {
  if (gNetworkConnectionPageRoot != nullptr) {
    if (gActiveItemTree == gNetworkConnectionPageRoot) gActiveItemTree = nullptr;
    ReleasePopupTree(&gNetworkConnectionPageRoot);
  }
  SetItemTextBuffer(ITEM_KIND_EDIT_TEXT_2, nullptr, 0);
  SetItemTextBuffer(ITEM_KIND_EDIT_TEXT_3, nullptr, 0);
  gCurrentPanel = 0;
}

void HideConnPanel(UINT32 panelKey) {
  SetNodeVisible(panelKey, false);
}

void ShowConnPanel(UINT32 panelKey, UINT32 focusKey) {
  if (gNetworkConnectionPageRoot == nullptr) return;
  if (!NodeHasWidget(gNetworkConnectionPageRoot)) ShowItemTree(gNetworkConnectionPageRoot, nullptr);
  // The panel becomes visible before its item takes the focus: a hidden widget cannot hold it.
  SetNodeVisible(panelKey, true);
  if (gCurrentPanel != 0 && gCurrentPanel != panelKey) HideConnPanel(gCurrentPanel);
  gCurrentPanel = panelKey;
  ITEM_NODE *focus = NodeOfKey(focusKey);
  ShowItemTree(gNetworkConnectionPageRoot, focus != nullptr ? NodeDescriptor(focus) : nullptr);
  gScreenChanged = TRUE;
  DebugPrint(kTraceLevel, "internet: panel %d\n", panelKey - kPanelConnectionType);
}

void ShowConnectionPage(UINT32 panelKey, UINT32 focusKey) {
  if (gNetworkConnectionPageRoot == nullptr) return;
  // The page's shade lies over the utility page, not over a pop-up that was open before.
  ShowUpdatePageRoot();
  ShowItemTree(gNetworkConnectionPageRoot, nullptr);
  for (UINT32 panel : kPanels) {
    if (panel != panelKey) HideConnPanel(panel);
  }
  gCurrentPanel = 0;
  ShowConnPanel(panelKey, focusKey);
}

void ShowUpdatePageRoot() {
  if (gPageRootNode != nullptr) ShowItemTree(gPageRootNode, nullptr);
}

void SetStringAndRefresh(UINT16 stringId, const CHAR16 *text, ITEM_NODE *tree, UINT32 itemKey) {
  FormatStringInAllLanguages(kEngineHiiHandleValue, stringId, u"%s", text != nullptr ? text : u"");
  ITEM_NODE *node = tree != nullptr && itemKey != 0 ? FindNodeByRowId(tree, itemKey) : tree;
  if (node != nullptr && NodeHasWidget(node)) RefreshNodeStrings(node);
}

void SetStringFromHiiAndRefresh(UINT16 targetId, ITEM_NODE *tree, UINT32 itemKey, UINT16 sourceId) {
  CHAR16 *text = HiiGetString(kEngineHiiHandleValue, sourceId, nullptr);
  SetStringAndRefresh(targetId, text, tree, itemKey);
  FreePoolAndNull(&text);
}

void TakeOverPanelEdits(UINT32 panelKey) {
  if (panelKey == kPanelPppoe) {
    SendEnter(kItemAccount);
    SendEnter(kItemPassword);
    return;
  }
  for (UINT32 octet = 0; octet < kAddressOctets; ++octet) SendEnter(kItemFirstOctet + octet);
}

void ShowDownloadingText(BOOLEAN shown) {
  ITEM_NODE *node = NodeOfKey(kItemDownloading);
  CElement *element = node != nullptr ? NodeElement(node) : nullptr;
  if (element == nullptr) return;
  element->SetVisible(shown != FALSE);
  element->MarkDirty();
}
