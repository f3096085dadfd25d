// JSON read back in GoogleTest tests (tests/support/JsonReader.h): a failure
// to read is a test failure that shows the text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/JsonReader.h"

namespace json {

inline ::testing::AssertionResult parse_json(const std::string& text, Json& value) {
  std::string error;
  if (JsonReader(text).read(value, error)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not JSON: " << error << "\n" << text.substr(0, 2000);
}

}  // namespace json
