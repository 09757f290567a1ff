// Reading the fixtures that the build writes for these tests, and the system fonts they draw with.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<unsigned char> ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<unsigned char> ReadFixture(const std::string &name) {
  return ReadFile(std::string(FIXTURES) + "/" + name);
}
