// Files for tests: a fresh directory for the running test, and whole files
// read and written as bytes. Each costs the size of what it reads or writes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace files {

namespace fs = std::filesystem;

// `root`/PREFIX SUITE.TEST for the running test ('/' of parameterized names
// made '_'), emptied and created.
inline fs::path fresh_test_dir(const fs::path& root, const std::string& prefix = "") {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = prefix + info->test_suite_name() + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  fs::path dir = root / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The bytes of `path`; nullopt when it cannot be opened.
inline std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of `path`; empty when it cannot be opened.
inline std::string read_text(const fs::path& path) { return read_file(path).value_or(""); }

inline void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace files
