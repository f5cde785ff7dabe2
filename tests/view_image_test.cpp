// The information box's centred name column: 31 - length / 2, halves to the even neighbour.
#include <gtest/gtest.h>

#include "app/converter_state.h"

namespace {

TEST(ViewImage, CentredNameColumn) {
  const struct { size_t length; int16_t column; } cases[] = {
      {8, 27}, {11, 26}, {13, 24}, {12, 25}, {1, 30}, {3, 30}, {5, 28}, {0, 31}, {59, 2}, {60, 1}, {61, 1}, {300, 1}};
  for (const auto& c : cases) EXPECT_EQ(CentredNameColumn(c.length), c.column) << c.length;
}

}  // namespace
