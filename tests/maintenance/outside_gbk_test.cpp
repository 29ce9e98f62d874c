// The captions that name a record's fields in the refusals of the exports: the input forms'
// captions, else the printed registration form's (a code's shown name counts for its column).
#include "maintenance/outside_gbk.h"

#include <gtest/gtest.h>

namespace {

TEST(FieldCaption, ColumnsAreNamedByTheirCaptions) {
    const struct {
        const char* column;
        const char* caption;
    } cases[] = {
        {"item_3", "成果名称"},
        {"tyshxydm", "统一社会信用代码"},
        {"zhjlbc", "转化奖励和报酬"},
        {"item_128", "推荐部门"},
        {"item_16", "成果所处阶段"},
        {"item_150", "技术转让项数"},
        {"no_such_column", "no_such_column"},
    };
    for (const auto& c : cases) EXPECT_EQ(maintenance::fieldCaption(c.column), c.caption) << c.column;
}

}  // namespace
