// Dense ids of texts: each distinct text keeps one id, handed out in the
// order texts were first met, through the growth of the slot table and the
// text segments; and the rows kept by id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_ids.h"

namespace {

TEST(TextIds, EachTextKeepsOneDenseIdThroughGrowth) {
  TextIds ids;
  std::vector<std::string> texts = {"", "a", "A", "ab", "a\xff", std::string(3, '\0'),
                                    std::string(TextIds::kSegment + 17, 'x'), std::string(TextIds::kSegment - 8, 'y')};
  // Enough to grow the slots several times and fill many segments.
  for (int i = 0; i < 30000; ++i) texts.push_back("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(ids.Id(texts[i]), i) << i;
  ASSERT_EQ(ids.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(ids.Id(texts[i]), i) << i;
    ASSERT_EQ(ids.Text(static_cast<uint32_t>(i)), texts[i]) << i;
    ASSERT_EQ(ids.Text(static_cast<uint32_t>(i)).data()[texts[i].size()], '\0');
  }
  EXPECT_EQ(ids.size(), texts.size());

  // A new run starts the ids again in the same memory.
  ids.Forget();
  EXPECT_EQ(ids.size(), 0u);
  EXPECT_EQ(ids.Id("10.0.0.1"), 0u);
  EXPECT_EQ(ids.Id("a"), 1u);
  EXPECT_EQ(ids.Id("10.0.0.1"), 0u);
  EXPECT_EQ(ids.Text(0), "10.0.0.1");
  EXPECT_EQ(ids.Text(1), "a");
}

TEST(IdRows, RowsAreKeptByIdAndStartEmpty) {
  IdRows rows;
  EXPECT_EQ(rows.At(TextIds::kNone), nullptr);
  RowHint* far = rows.At(5000);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->item, 0u);
  EXPECT_EQ(far->stamp, 0u);
  *far = {7, 3};
  rows.At(0)->item = 2;
  // Grown past it, the row keeps what it held.
  ASSERT_NE(rows.At(100000), nullptr);
  EXPECT_EQ(rows.At(5000)->item, 7u);
  EXPECT_EQ(rows.At(5000)->stamp, 3u);
  EXPECT_EQ(rows.At(0)->item, 2u);
  EXPECT_EQ(rows.At(4999)->item, 0u);
  rows.Forget();
  EXPECT_EQ(rows.At(5000)->item, 0u);
}

}  // namespace
