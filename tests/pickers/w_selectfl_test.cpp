// The classification tree picker: the tree it loads, what OK and cancel answer.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "pickers/w_selectfl.h"
#include "runtime/structures.h"
#include "tests/records/form_fixture.h"

using namespace rt::ui;

namespace {

rt::str_multifl subjects() {
    return {"d_cdxx_xkfl1", "d_cdxx_xkfl2", "d_cdxx_xkfl3", "d_cdxx_xkfl4", "学科分类"};
}

// Labels of the tree, depth first, indented by level; " +" marks an item left collapsed.
std::vector<std::string> outline(const TreeView& tv, long parent = 0) {
    std::vector<std::string> out;
    for (long h : tv.childrenOf(parent)) {
        const TreeView::Item* it = tv.item(h);
        out.push_back(std::string(static_cast<std::size_t>(it->level - 1) * 2, ' ') + it->label +
                      (it->children && !it->expanded ? " +" : ""));
        for (auto& s : outline(tv, h)) out.push_back(s);
    }
    return out;
}

long find(const TreeView& tv, const std::string& label) {
    for (long h = 1; h < 1000; ++h)
        if (const TreeView::Item* it = tv.item(h); it && it->label == label) return h;
    return 0;
}

}  // namespace

class TreePicker : public cgkgtest::DbTest {
protected:
    void SetUp() override {
        // Four levels; " 110 " is stored with blanks, the codes under it name it trimmed.
        exec(
            "INSERT INTO cdxx_xkfl (xxdm, xxmc, endlevel, xxjb, sjdm) VALUES "
            "(' 110 ', '数学', 1, 1, NULL), ('120', '信息科学与系统科学', 0, 1, NULL),"
            "('11010', '数学史', 0, 2, '110'), ('11020', '代数学', 1, 2, '110'),"
            "('1102010', '群论', 1, 3, '11020'), ('110201010', '有限群', 1, 4, '1102010')");
    }
    std::string run(const rt::str_multifl& parm, std::function<void(pickers::w_selectfl&)> script) {
        ui.expectModal("w_selectfl", [script](Window& d) { script(dynamic_cast<pickers::w_selectfl&>(d)); });
        return openModalWithParmObject("w_selectfl", parm).stringParm.toString();
    }
};

TEST_F(TreePicker, LoadsEveryLevelExpandedAndAnswersTheCode) {
    EXPECT_EQ(run(subjects(),
                  [](pickers::w_selectfl& w) {
                      EXPECT_EQ(w.title(), "请选择学科分类:");
                      // Fully loaded and expanded at open; a fourth-level code flagged as
                      // having children gets none; the root is selected.
                      EXPECT_EQ(
                          outline(w.tv_1),
                          (std::vector<std::string>{"学科分类", "  数学", "    数学史", "    代数学",
                                                    "      群论", "        有限群", "  信息科学与系统科学"}));
                      EXPECT_EQ(w.tv_1.item(w.tv_1.currentItem())->level, 1);
                      EXPECT_EQ(w.tv_1.item(find(w.tv_1, "数学"))->data.toString(), "110");
                      // Collapsing and expanding again loads nothing twice.
                      const int items = w.tv_1.totalItems();
                      w.tv_1.collapseItem(find(w.tv_1, "数学"));
                      w.tv_1.userExpand(find(w.tv_1, "数学"));
                      EXPECT_EQ(w.tv_1.totalItems(), items);
                      // A code with codes under it can be chosen.
                      w.tv_1.userSelect(find(w.tv_1, "代数学"));
                      w.cb_1.userClick();
                  }),
              "11020");
}

TEST_F(TreePicker, TheHeadingIsRefusedAndCancelAnswersNull) {
    ui.expectMessage("错误", "不能选择分类标志名！", 1, Icon::Information, Buttons::Ok);
    ui.expectMessage("错误", "不能选择分类标志名！", 1, Icon::Information, Buttons::Ok);
    EXPECT_EQ(run(subjects(),
                  [](pickers::w_selectfl& w) {
                      w.cb_1.userClick();  // the root, as opened
                      EXPECT_TRUE(w.isOpen());
                      w.tv_1.userSelect(find(w.tv_1, "群论"));
                      w.tv_1.userSelect(find(w.tv_1, "学科分类"));
                      w.cb_1.userClick();
                      EXPECT_TRUE(w.isOpen());
                      w.tv_1.userSelect(find(w.tv_1, "群论"));
                      w.cb_2.userClick();
                  }),
              "null");
    // Closed by its title bar, the picker answers as cancel.
    EXPECT_EQ(run(subjects(),
                  [](pickers::w_selectfl& w) {
                      w.tv_1.userSelect(find(w.tv_1, "数学"));
                      w.userClose();
                  }),
              "null");
}

TEST_F(TreePicker, EmptyOrShortTables) {
    exec(
        "INSERT INTO cdxx_gxjs (xxdm, xxmc, endlevel, xxjb, sjdm) VALUES "
        "('01', '电子信息', 1, 1, NULL), ('0101', '软件', 1, 2, '01')");
    // Two levels: the second level's flagged code gets no children and the tree still opens.
    EXPECT_EQ(run({"d_cdxx_gxjs1", "d_cdxx_gxjs2", "", "", "高新技术领域"},
                  [](pickers::w_selectfl& w) {
                      EXPECT_EQ(outline(w.tv_1),
                                (std::vector<std::string>{"高新技术领域", "  电子信息", "    软件"}));
                      w.tv_1.userSelect(find(w.tv_1, "软件"));
                      w.cb_1.userClick();
                  }),
              "0101");
    // A first level without rows: only the heading, which OK refuses.
    ui.expectMessage("错误", "不能选择分类标志名！");
    EXPECT_EQ(run({"d_cdxx_ztflh1", "d_cdxx_ztflh2", "d_cdxx_ztflh3", "d_cdxx_ztflh4", "中图分类号"},
                  [](pickers::w_selectfl& w) {
                      EXPECT_EQ(outline(w.tv_1), (std::vector<std::string>{"中图分类号"}));
                      w.cb_1.userClick();
                      w.cb_2.userClick();
                  }),
              "null");
}
