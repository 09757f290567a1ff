// Makes the setup data of the board's own formset at build time: the engine's parser and merge run
// over the fake UEFI with the board's forms package published, starting from the engine's static
// setup data (the fixed variable list and the special-control list), and the merged lists are
// written in the stored format. The driver then takes the board's pages from the blob and parses
// at run time only the formsets that other drivers publish.
//
//     setup_blob_builder SEED PACKAGE OUT [ACCESS]
//
// SEED is the static setup data the image tool writes, PACKAGE the board's forms package (its
// 4-byte package header and IFR), OUT the blob, ACCESS the menu compiler's list of the questions'
// access levels under a user login.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/forms/merge/formset_merge.h"
#include "engine/forms/setup_data_lists.h"
#include "tests/fake_uefi/fake_hii.h"
#include "tests/fake_uefi/fake_uefi.h"
#include "tests/tools/setup_blob/board_blob.h"
#include "tests/unit/forms/forms_doubles.h"

namespace {

bool ReadFile(const char *path, std::vector<UINT8> *bytes) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return false;
  bytes->assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  return !stream.bad();
}

// Written beside the target and renamed, so that a failed run never leaves a half blob behind.
bool WriteFile(const std::string &path, const std::vector<UINT8> &bytes) {
  const std::string partial = path + ".part";
  {
    std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
    if (!stream) return false;
    stream.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!stream) return false;
  }
  return std::rename(partial.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s SEED PACKAGE OUT [ACCESS]\n", argv[0]);
    return 2;
  }
  std::vector<UINT8> seed;
  std::vector<UINT8> package;
  std::vector<UINT8> accessText;
  if (!ReadFile(argv[1], &seed) || !ReadFile(argv[2], &package) || (argc == 5 && !ReadFile(argv[4], &accessText))) {
    std::fprintf(stderr, "setup_blob_builder: cannot read %s, %s or %s\n", argv[1], argv[2], argc == 5 ? argv[4] : "");
    return 1;
  }
  std::string error;
  board_blob::AccessLevels access;
  if (!board_blob::ParseAccessLevels(std::string(accessText.begin(), accessText.end()), &access, &error)) {
    std::fprintf(stderr, "setup_blob_builder: %s\n", error.c_str());
    return 1;
  }
  fake_uefi::Options options;
  options.Graphics = false;
  options.Pointers = false;
  fake_uefi::FakeUefi uefi(options);
  uefi.AllowLeaks();
  std::vector<UINT8> blob;
  if (!board_blob::Build(uefi, seed, package, access, &blob, &error)) {
    std::fprintf(stderr, "setup_blob_builder: %s\n", error.c_str());
    return 1;
  }
  if (!WriteFile(argv[3], blob)) {
    std::fprintf(stderr, "setup_blob_builder: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
