// Dense ids of texts: each distinct text keeps one id, handed out in the
// order texts were first met, through the growth of the slot table and the
// text segments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "label_ids.h"

namespace {

TEST(LabelIds, EachTextKeepsOneDenseIdThroughGrowth) {
  LabelIds ids;
  std::vector<std::string> texts = {"", "a", "A", "ab", "a\xff", std::string(3, '\0'),
                                    std::string(LabelIds::kSegment + 17, 'x')};
  // Enough to grow the slots several times and fill many segments.
  for (int i = 0; i < 30000; ++i) texts.push_back("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
  for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(ids.Id(texts[i]), i) << i;
  ASSERT_EQ(ids.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(ids.Id(texts[i]), i) << i;
    ASSERT_EQ(ids.Find(texts[i]), i) << i;
    ASSERT_EQ(ids.Text(static_cast<uint32_t>(i)), texts[i]) << i;
    ASSERT_EQ(ids.Text(static_cast<uint32_t>(i)).data()[texts[i].size()], '\0');
  }
  EXPECT_EQ(ids.Find("10.0.200.0"), LabelIds::kNone);
  EXPECT_EQ(ids.Find("a "), LabelIds::kNone);
  EXPECT_EQ(ids.size(), texts.size());

  ids.Forget();
  EXPECT_EQ(ids.size(), 0u);
  EXPECT_EQ(ids.Find("a"), LabelIds::kNone);
  EXPECT_EQ(ids.Id("10.0.0.1"), 0u);
  EXPECT_EQ(ids.Id("a"), 1u);
  EXPECT_EQ(ids.Text(0), "10.0.0.1");
}

}  // namespace
