// What the update from a file and the update over the Internet tell the user about a candidate image, in the
// display language.
#pragma once

#include "gui/frontend/hii_text.h"
#include "string_ids.h"

inline constexpr FallbackText kNotProperBiosText = {STR_QVF_NOT_PROPER_BIOS, u"Selected file is not a proper BIOS!"};
inline constexpr FallbackText kFlashFailedText = {STR_QVF_FLASH_FAILED, u"BIOS update failed!"};
// The image's model, the two parts of its version and its date.
inline constexpr FallbackText kImageInfoText = {STR_QVF_IMAGE_INFO,
                                                u"BIOS information:\n  Model: %a\n  Ver. %a%a\n  Date: %a"};
