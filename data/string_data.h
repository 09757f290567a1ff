// The driver's string package as linked data, for builds that carry it in no PE resource (the host build and
// its tests), and the en-US texts by id, so tests can name the text a screen must show.
#pragma once

#include <stdint.h>

#include <span>

// The whole HII package list (header, one string package per language, end package), 8-byte aligned.
std::span<const uint8_t> DriverStringPackageList();

// The en-US text of a string id, or nullptr when the id has none.
const char16_t *EnglishString(uint16_t id);
