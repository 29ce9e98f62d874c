// The unit detail forms, their pickers and long texts, and the experts window.
#include <gtest/gtest.h>

#include "runtime/ui/registry.h"
#include "tests/units/units_fixture.h"
#include "units/w_unit_detail.h"
#include "units/w_unit_detail_2.h"
#include "units/w_unit_filltxt.h"
#include "units/w_unitexpert.h"

namespace unitstest {
namespace {

using rt::ui::Window;

// Two units, the second below the first, and two subject codes for the pickers to name. The forms
// take their unit as "code/name" in one string.
class Detail : public UnitsTest {
protected:
    Detail() {
        unit("A010001000", "省农业科学院");
        unit("A010001010", "作物所", "A010001000");
        exec("INSERT INTO cdxx_xkfl (xxdm, xxmc, endlevel, xxjb) VALUES ('110', '数学', 1, 1)");
        exec("INSERT INTO cdxx_xkfl (xxdm, xxmc, endlevel, xxjb) VALUES ('120', '信息科学与系统科学', 1, 1)");
    }
    // The form opened modally; `steps` run inside it and must close it.
    template <class Form>
    void openForm(const char* cls, const std::string& parm, std::function<void(Form&)> steps) {
        // The expectation comes first because the open below is modal: the steps run inside that
        // call, and it returns only after they have closed the form. A wrong form class makes the
        // reference cast throw.
        ui.expectModal(cls, [steps](Window& w) { steps(dynamic_cast<Form&>(w)); });
        rt::ui::openWithParm(cls, rt::Value(parm));
    }
};

// The slots on the form are split over two columns each: item_15 fills the subject slots from 1
// and item_15_1 those from 11. The test changes slots in both halves and then reads what the save
// made of them.
TEST_F(Detail, APickerChoiceLandsInItsSlotAndTheListsPackWithoutGaps) {
    exec("UPDATE unit SET item_15 = '110;', item_15_1 = '120;' WHERE unitcode = 'A010001000'");
    openForm<units::w_unit_detail>("w_unit_detail", "A010001000/省农业科学院", [this](auto& f) {
        EXPECT_EQ(f.dw_1.getItemString(1, "sxkfl1").toString(), "110");
        EXPECT_EQ(f.dw_1.getItemString(1, "sxkfl11").toString(), "120");
        EXPECT_EQ(f.dw_1.getItemString(1, "xkfl11").toString(), "120 信息科学与系统科学");
        std::string title;
        // The answer is prepared before enter, which brings up the picker, and the title is known
        // only afterwards. The spaces around the code test the trimming: slot 3 must hold "120"
        // exactly.
        answerPicker(" 120 ", &title);
        enter(f.dw_1, "xkfl3");
        EXPECT_EQ(title, "学科分类");
        EXPECT_EQ(f.dw_1.getItemString(1, "sxkfl3").toString(), "120");
        EXPECT_EQ(f.dw_1.getColumnName(), "item_61");
        EXPECT_EQ(f.changed_flag, 1);
        // Cancelling empties only its own slot.
        answerPicker(std::nullopt);
        enter(f.dw_1, "xkfl11");
        EXPECT_EQ(f.dw_1.getItemString(1, "sxkfl11").toString(), "");
        answerPicker("05", &title);
        enter(f.dw_1, "gxjs20");
        EXPECT_EQ(title, "高新技术领域");
        // Saving resets changed_flag, so the click on cb_2 that follows expects no question about
        // unsaved changes.
        click(f.cb_save);
        EXPECT_EQ(f.changed_flag, 0);
        click(f.cb_2);
    });
    // Slots 1 and 3 are joined as 110;120; with no gap for the empty slot 2. item_15_1 is empty
    // since slot 11 was cancelled, and the choice in gxjs20 lands in item_124_2, leaving
    // item_124_1 empty.
    EXPECT_EQ(
        rows("SELECT item_15, item_15_1, item_124_1, item_124_2 FROM unit WHERE unitcode = 'A010001000'"),
        (std::vector<std::string>{"110;120;|||05;"}));
}

// Ten codes are stored but the form has eight slots, so saving writes back 1 to 8 and the last two
// are gone. The old studydirection, which the steps never touch, must survive the same save.
TEST_F(Detail, TheSecondLevelFormHasEightSlotsAndItsOwnTexts) {
    exec(
        "UPDATE unit SET item_15 = '1;2;3;4;5;6;7;8;9;10;', studydirection = '旧方向' WHERE unitcode = "
        "'A010001010'");
    openForm<units::w_unit_detail_2>("w_unit_detail_2", "A010001010/作物所", [this](auto& f) {
        EXPECT_EQ(f.dw_1.getItemString(1, "sxkfl8").toString(), "8");
        std::string title;
        answerPicker("06", &title);
        enter(f.dw_1, "gxjs8");
        EXPECT_EQ(title, "高新技术领域");
        // The text dialog opens inside enter, on top of the form, so its steps are registered
        // beforehand. Its confirmed text goes into the form's column and marks the form changed.
        ui.expectModal("w_unit_filltxt", [](Window& w) {
            auto& d = dynamic_cast<units::w_unit_filltxt&>(w);
            EXPECT_EQ(d.st_1.text(), "请输入研发优势简介");
            d.mle_1.setText("玉米育种");
            d.cb_1.userClick();
        });
        enter(f.dw_1, "advantage");
        EXPECT_EQ(f.dw_1.getItemString(1, "advantage").toString(), "玉米育种");
        EXPECT_EQ(f.changed_flag, 1);
        click(f.cb_save);
        click(f.cb_2);
    });
    EXPECT_EQ(rows("SELECT item_15, advantage, studydirection FROM unit WHERE unitcode = 'A010001010'"),
              (std::vector<std::string>{"1;2;3;4;5;6;7;8;|玉米育种|旧方向"}));
    EXPECT_EQ(rows("SELECT item_124_1 FROM unit WHERE unitcode = 'A010001010'"),
              (std::vector<std::string>{"06;"}));
}

TEST_F(Detail, TheLongTextDialogKeepsAnOldTextForAnEmptyBoxAndWritesNothingOnCancel) {
    exec("UPDATE unit SET unitintroduce = '旧简介' WHERE unitcode = 'A010001000'");
    openForm<units::w_unit_detail>("w_unit_detail", "A010001000/省农业科学院", [this](auto& f) {
        // The first pass confirms an empty box, the second cancels after typing a new text. Both
        // must leave the old text, and the second pass also proves the first changed nothing,
        // since the dialog opens with the old text again.
        for (bool ok : {true, false}) {
            ui.expectModal("w_unit_filltxt", [ok](Window& w) {
                auto& d = dynamic_cast<units::w_unit_filltxt&>(w);
                EXPECT_EQ(d.st_1.text(), "请输入单位简介");
                EXPECT_EQ(d.mle_1.text(), "旧简介");
                d.mle_1.setText(ok ? "" : "新简介");
                (ok ? d.cb_1 : d.cb_2).userClick();
            });
            enter(f.dw_1, "unitintroduce");
            // Moves to another column, so that the next pass enters unitintroduce anew.
            f.dw_1.setColumn("item_37");
        }
        EXPECT_EQ(f.dw_1.getItemString(1, "unitintroduce").toString(), "旧简介");
        EXPECT_EQ(f.changed_flag, 0);
        click(f.cb_2);
    });
}

// Closing with changes is tried three times: a required field stops the first, a failing write the
// second, and the third succeeds. Each refusal must leave the form open with its edits.
TEST_F(Detail, ARequiredFieldAndAFailedSaveKeepTheFormOpen) {
    // A row in vorn_bitian is what makes item_37 required on this form; its caption is the name
    // the message shows.
    exec(
        "INSERT INTO vorn_bitian (dwname, xh, colname, caption) VALUES ('d_unitdetail', 2, 'item_37', "
        "'通信地址')");
    openForm<units::w_unit_detail>("w_unit_detail", "A010001000/省农业科学院", [this](auto& f) {
        // Setting item_62 to 1 makes the form fill in two dependent fields, checked here and
        // partly again in the stored row.
        f.dw_1.userEdit(1, "item_62", "1");
        EXPECT_EQ(f.dw_1.getItemString(1, "item_163").toString(), "0");
        EXPECT_EQ(f.dw_1.getItemString(1, "item_41_3").toString(), " ");
        // Answer 1 agrees to save, which leads to the required-field message; the focus then moves
        // to the field at fault.
        ui.expectMessage("系统提示信息", "已做改动,希望存储所做的更新吗?", 1);
        ui.expectMessage("系统提示", "通信地址为必填项，不得为空！");
        click(f.cb_2);
        EXPECT_EQ(f.dw_1.getColumnName(), "item_37");
        f.dw_1.userEdit(1, "item_37", "省会路1号");
        failWrites("unit");
        ui.expectMessage("系统提示信息", "已做改动,希望存储所做的更新吗?", 1);
        ui.expectMessage("系统信息", "数据存盘失败!\n磁盘已满");
        click(f.cb_2);
        EXPECT_TRUE(f.isOpen());
        // With the trigger gone the update can go through. The question comes again because the
        // failed save left the changes pending.
        exec("DROP TRIGGER fail_UPDATE_unit");
        ui.expectMessage("系统提示信息", "已做改动,希望存储所做的更新吗?", 1);
        click(f.cb_2);
    });
    EXPECT_EQ(rows("SELECT item_37, item_62, item_163 FROM unit WHERE unitcode = 'A010001000'"),
              (std::vector<std::string>{"省会路1号|1|0"}));
}

class Experts : public UnitsTest {
protected:
    // The parameter is split at its first percent sign: the code is A010001000, and the second
    // sign stays part of the unit's name shown in sle_1.
    void openExperts(std::function<void(units::w_unitexpert&)> steps) {
        ui.expectModal("w_unitexpert", [steps](Window& w) { steps(dynamic_cast<units::w_unitexpert&>(w)); });
        rt::ui::openWithParm("w_unitexpert", rt::Value("A010001000%省农业%科学院"));
    }
};

// The first save stores three experts, so the deletion and the renumbering act on rows already in
// the table. The third expert moves from number 2's successor to number 2, and the second save
// must carry that over.
TEST_F(Experts, AddThreeDeleteTheSecondSavesNumbersOneAndTwo) {
    openExperts([this](auto& w) {
        EXPECT_EQ(w.sle_1.text(), "省农业%科学院");
        for (const char* name : {"张三", "李四", "王五"}) {
            click(w.cb_add);
            type(w.dw_1, w.dw_1.rowCount(), "item_180", name);
        }
        // Year and month are typed apart and stored joined in item_182: 1965 with 03 gives
        // 1965.03, while 1970 without a month gives 1970.01.
        type(w.dw_1, 1, "wyy", "1970");
        type(w.dw_1, 3, "wyy", "1965");
        type(w.dw_1, 3, "wmm", "03");
        type(w.dw_1, 2, "wmm", "05");
        click(w.cb_save);
        // Row 2 is made current first, as cb_del takes the expert to delete from there.
        w.dw_1.userClickItem(2, 3);
        click(w.cb_del);
        EXPECT_EQ(w.dw_1.getItemNumber(2, "item_187").toInteger(), 2);
        click(w.cb_save);
        click(w.cb_exit);
    });
    EXPECT_EQ(rows("SELECT unitcode, item_187, item_180, item_182 FROM expert ORDER BY item_187"),
              (std::vector<std::string>{"A010001000|1|张三|1970.01", "A010001000|2|王五|1965.03"}));
}

// Writes to expert fail for the whole test, so the table must end as it began. Answer 1 to the
// closing question tries to save and keeps the window open; answer 2 gives up the changes and
// closes it.
TEST_F(Experts, AnEditAsksOnCloseAndAFailedSaveKeepsTheWindow) {
    expert("A010001000", 1, "张三");
    failWrites("expert");
    openExperts([this](auto& w) {
        type(w.dw_1, 1, "item_180", "张山");
        ui.expectMessage("系统信息", "数据窗中有尚未存盘的信息，是否存盘？", 1);
        ui.expectMessage("系统信息", "数据存盘失败!\n磁盘已满");
        click(w.cb_exit);
        EXPECT_TRUE(w.isOpen());
        // An expert without a name is not stored.
        click(w.cb_add);
        // The missing name is reported instead of the write error, so the check runs before
        // anything is sent to the database. The new, nameless row 2 becomes current.
        ui.expectMessage("系统提示", "姓名为必填项，不得为空！");
        click(w.cb_save);
        EXPECT_EQ(w.dw_1.getRow(), 2);
        ui.expectMessage("系统信息", "数据窗中有尚未存盘的信息，是否存盘？", 2);
        click(w.cb_exit);
    });
    EXPECT_EQ(rows("SELECT item_180 FROM expert"), (std::vector<std::string>{"张三"}));
}

}  // namespace
}  // namespace unitstest
