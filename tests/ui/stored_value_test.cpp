#include "ui/stored_value.h"

#include <gtest/gtest.h>

#include <optional>

namespace vulser {
namespace {

TEST(StoredValue, ReadsDecimalsRoundedHalfToEven) {
  const struct {
    const char* text;
    std::optional<int> value;
  } cases[] = {{"0", 0},          {"255", 255},   {" 12 ", 12},    {"+7", 7},     {"-3", -3},
               {"2.5", 2},        {"3.5", 4},     {"1e2", 100},    {".5", 0},     {"300", 300},
               {"32767", 32767},  {"32768", {}},  {"-32769", {}},  {"", {}},      {"x", {}},
               {"0x10", {}},      {"inf", {}},    {"nan", {}},     {"1 2", {}},   {"1e", {}},
               {"-", {}},         {".", {}}};
  for (const auto& c : cases) EXPECT_EQ(ui::ParseStoredValue(c.text), c.value) << "[" << c.text << "]";
}

}  // namespace
}  // namespace vulser
