/*
 * Checks what the main frame shows and opens for each state of registration. Two sources decide
 * this: a null registeredLevel in the application makes the frame open w_glrz, while the row in
 * gljg separates an unregistered menu from a registered one. Tests therefore set both before they
 * open the frame. kMenu is the shared expectation, compared once with a newly created menu and
 * once with the menu of an open frame. The other tests follow activation, the opening of windows
 * from menu items, and the exit.
 */
#include "shell/w_main.h"

#include <gtest/gtest.h>

#include <optional>

#include "runtime/app.h"
#include "runtime/ui/menu.h"
#include "runtime/ui/registry.h"
#include "shell/m_main.h"
#include "tests/shell/shell_fixture.h"

using namespace shelltest;
using rt::Value;

namespace {

class Frame : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        registerStandIn("w_glrz");
        Opened::parms.clear();
    }
    // Takes any level, null and empty text included, so the row need not stand for an agency.
    void registerAgency(const Value& level) {
        exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('110', ?, '北京市科学技术委员会')",
             {level});
    }
    // A null parm takes the path without a parameter, as the login does for level "2"; it is not
    // passed on as a null parameter.
    shell::w_main* openFrame(const Value& parm = Value()) {
        act([&] {
            if (parm.isNull())
                rt::ui::open("w_main");
            else
                rt::ui::openWithParm("w_main", parm);
        });
        return rt::ui::find<shell::w_main>("w_main");
    }
    ScriptUi ui;
};

// Kept appears just in the column without registration, for entries whose top menu is hidden there
// anyway; their own flag is not compared.
enum : int { H = 0, S = 1, Kept = 2 };  // hidden, shown, left as the menu made it

// Every item of the menu: its text and its visibility with no registration, with level "1"
// and with any other level.
struct ItemCase {
    // Item names joined by dots from the top level down, the form that item() looks up.
    const char* path;
    const char* text;
    // other covers each registered level but "1", so null and empty text as well, provided that a
    // gljg row exists.
    int none, agency, other;
};
// The order matters, since ItemsInDisplayOrder compares by position: a new menu entry needs its
// line at the same place. Separators are hidden together with their neighbours. With level "2",
// m_9 and m_-3 both go, so that m_-4 is followed directly by 数据备份 and no two separators meet.
const ItemCase kMenu[] = {
    {"m_glrz", "用户管理", S, S, S},
    {"m_glrz.m_6", "用户注册", S, S, S},
    {"m_glrz.m_5", "导入用户注册信息", H, S, H},
    {"m_glrz.m_导出用户注册信息", "导出用户注册信息", H, S, H},
    {"m_sjcl", "数据处理", H, S, S},
    {"m_sjcl.m_sjcl_outcome", "科技成果", Kept, S, S},
    {"m_sjcl.m_sjcl_unit", "单位信息", Kept, S, H},
    {"m_sjdr", "数据导入", H, S, S},
    {"m_sjdc", "数据导出", H, S, S},
    {"m_cx", "数据查询", H, S, S},
    {"m_bbtj", "年度统计", H, S, H},
    {"m_xtwh", "系统维护", H, S, S},
    {"m_xtwh.m_csh", "初始化", Kept, S, S},
    {"m_xtwh.m_-4", "-", Kept, S, S},
    {"m_xtwh.m_9", "建立单位库", Kept, S, H},
    {"m_xtwh.m_-3", "-", Kept, S, H},
    {"m_xtwh.m_sjbf", "数据备份", Kept, S, S},
    {"m_xtwh.m_1", "数据恢复", Kept, S, S},
    {"m_xtwh.m_-1", "-", Kept, S, H},
    {"m_xtwh.m_4", "上报文件改名", Kept, S, H},
    {"m_xtwh.m_-", "-", Kept, S, S},
    {"m_xtwh.m_2", "数据整理", Kept, S, S},
    {"m_xtwh.m_清理数据库日志", "清理数据库日志", Kept, S, S},
    {"m_xtwh.m_-2", "-", Kept, S, S},
    {"m_xtwh.m_7", "更新代码表", Kept, S, S},
    {"m_xtwh.m_8", "定义课题来源二级分类", Kept, S, H},
    {"m_xtwh.m_-0", "-", Kept, S, S},
    {"m_xtwh.m_删除空记录", "删除空记录", Kept, S, S},
    {"m_xtwh.m_", "设置帮助信息", H, H, H},
    {"m_help", "帮助", S, S, S},
    {"m_exit", "退出", S, S, S},
};

TEST(MainMenu, ItemsInDisplayOrder) {
    auto m = shell::m_main();
    std::vector<std::string> paths;
    // A std::function, because the lambda calls itself and needs a name to do so. It notes a
    // parent before its children, which gives the order of kMenu.
    std::function<void(const rt::ui::MenuItem&, const std::string&)> walk = [&](const rt::ui::MenuItem& it,
                                                                                const std::string& prefix) {
        for (const auto& c : it.items()) {
            std::string p = prefix.empty() ? c->name() : prefix + "." + c->name();
            paths.push_back(p);
            walk(*c, p);
        }
    };
    walk(*m, "");
    // Must stop the test on a mismatch, since the loop indexes kMenu by the position in paths.
    ASSERT_EQ(paths.size(), std::size(kMenu));
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(paths[i], kMenu[i].path);
        // Looking the item up by its path also proves that the names in the path lead to this
        // entry.
        EXPECT_EQ(m->item(kMenu[i].path).text(), kMenu[i].text);
        // As created, every item is shown but 设置帮助信息.
        EXPECT_EQ(m->item(kMenu[i].path).visible(), std::string(kMenu[i].path) != "m_xtwh.m_")
            << kMenu[i].path;
    }
    EXPECT_EQ(m->item("m_cx").toolbarItemText, "查询");
    EXPECT_EQ(m->item("m_help").microHelp, "查询");
}

TEST_F(Frame, MenuByRegistrationState) {
    struct State {
        const char* what;
        bool registered;
        Value level;
        // A pointer to member that picks the column of kMenu for this state, so one loop serves
        // all states.
        int ItemCase::*column;
    };
    // The first and the fourth state have the same null registeredLevel and differ in the gljg row
    // alone. That row is what makes 数据处理 visible in the fourth.
    for (const auto& st : {State{"no registration", false, Value(), &ItemCase::none},
                           State{"level 1", true, Value("1"), &ItemCase::agency},
                           State{"level 2", true, Value("2"), &ItemCase::other},
                           State{"null level", true, Value(), &ItemCase::other},
                           State{"empty level", true, Value(""), &ItemCase::other}}) {
        SCOPED_TRACE(st.what);
        exec("DELETE FROM gljg");
        if (st.registered) registerAgency(st.level);
        // Set by hand, because the login window that would fill it does not run in these tests.
        rt::app().registeredLevel = st.level;
        auto* w = openFrame(Value("2"));
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->menu(), nullptr);
        for (const auto& c : kMenu) {
            int want = c.*(st.column);
            if (want == Kept) continue;
            const rt::ui::MenuItem& it = w->menu()->item(c.path);
            EXPECT_EQ(it.visible(), want == S) << c.path;
            // Toolbar buttons are compared for top-level entries, which have no parent or have the
            // menu itself as parent.
            if (!it.parent() || it.parent() == w->menu())
                EXPECT_EQ(it.toolbarItemVisible(), want == S) << c.path;
        }
        // With a null level w_glrz is open beside the frame and has left its parameter, so windows
        // and list are both cleared.
        rt::ui::closeAll();
        Opened::parms.clear();
    }
}

TEST_F(Frame, RegistrationWindowOnlyForANullLevel) {
    struct Case {
        Value level;
        Value parm;
        // The parameter expected at w_glrz; nullopt means that the window must not open.
        std::optional<const char*> glrz;
    };
    // With a null level "1" is passed on as "1", while "2", no parameter and the unknown "x" all
    // arrive as "2". An empty text is not null, so it opens nothing.
    for (const auto& c :
         {Case{Value(), Value("1"), "1"}, Case{Value(), Value("2"), "2"}, Case{Value(), Value(), "2"},
          Case{Value(), Value("x"), "2"}, Case{Value(""), Value("1"), std::nullopt},
          Case{Value("1"), Value("1"), std::nullopt}, Case{Value("2"), Value(), std::nullopt}}) {
        SCOPED_TRACE(c.level.isNull() ? "null" : "'" + c.level.toString() + "'");
        rt::app().registeredLevel = c.level;
        ASSERT_NE(openFrame(c.parm), nullptr);
        if (c.glrz) {
            ASSERT_EQ(Opened::parms.size(), 1u);
            EXPECT_TRUE(Opened::parms[0].same(Value(*c.glrz)));
        } else {
            EXPECT_TRUE(Opened::parms.empty());
        }
        rt::ui::closeAll();
        Opened::parms.clear();
    }
}

TEST_F(Frame, ActivationAfterRegistrationShowsTheDataMenus) {
    rt::app().registeredLevel = Value();
    auto* w = openFrame(Value("1"));
    ASSERT_NE(w, nullptr);
    // Needed as the starting point: without an open w_glrz there would be no closing to bring the
    // frame back to the front.
    ASSERT_TRUE(rt::ui::isValid("w_glrz"));
    EXPECT_FALSE(w->menu()->item("m_sjcl").visible());
    // The registration window saves and closes: the frame becomes active again.
    registerAgency(Value("1"));
    // Row and level are both set, as a finished registration would leave them. The menu is still
    // the old one at this point.
    rt::app().registeredLevel = Value("1");
    // Closing the window makes the frame active again, and that activation has to refresh the
    // menu; nothing else here asks for it.
    act([] { rt::ui::close("w_glrz"); });
    ASSERT_EQ(rt::ui::activeWindow(), w);
    EXPECT_TRUE(w->menu()->item("m_sjcl").visible());
    EXPECT_TRUE(w->menu()->item("m_bbtj").visible());
    EXPECT_TRUE(w->menu()->item("m_xtwh.m_9").visible());
}

TEST_F(Frame, ItemsOpenTheirWindowOnceOrSayItIsMissing) {
    registerAgency(Value("1"));
    rt::app().registeredLevel = Value("1");
    auto* w = openFrame(Value("1"));
    ASSERT_NE(w, nullptr);
    rt::ui::registerWindow("w_sjcl_probe", [] { return std::make_unique<w_standin>("w_sjcl_probe"); });
    // A window no part of the program provides.
    ui.expectMessage("系统提示信息", shell::kNotAvailable, 1, rt::ui::Icon::Information);
    // The name is not registered, so openMenuWindow takes the message path and the frame stays
    // open.
    rt::ui::runScript([] { shell::openMenuWindow("w_not_provided"); });
    EXPECT_TRUE(rt::ui::isValid("w_main"));
    // 上报文件改名 opens the renaming window.
    EXPECT_TRUE(w->menu()->item("m_xtwh.m_4").userClick());
    EXPECT_TRUE(rt::ui::isValid("w_rename"));
    // A window that is there opens once; choosing it again activates the open one.
    registerStandIn("w_query");
    EXPECT_TRUE(w->menu()->item("m_cx").userClick());
    EXPECT_TRUE(w->menu()->item("m_cx").userClick());
    // Two clicks, one entry: the second click found the window open and did not open it again.
    EXPECT_EQ(Opened::parms.size(), 1u);
    EXPECT_EQ(rt::ui::activeWindow(), rt::ui::find("w_query"));
    // 用户注册 passes the login type of the frame.
    EXPECT_TRUE(w->menu()->item("m_glrz.m_6").userClick());
    ASSERT_EQ(Opened::parms.size(), 2u);
    // Equals the parameter given to openFrame above, not the registered level, although both are
    // "1" here.
    EXPECT_TRUE(Opened::parms[1].same(Value("1")));
    // A separator does nothing.
    EXPECT_FALSE(w->menu()->item("m_xtwh.m_-1").userClick());
}

TEST_F(Frame, ExitDisconnectsAndClosesEverything) {
    registerAgency(Value("2"));
    rt::app().registeredLevel = Value("2");
    auto* w = openFrame();
    ASSERT_NE(w, nullptr);
    registerStandIn("w_query");
    // A second window is open on purpose, so that the exit has more to close than the frame.
    w->menu()->item("m_cx").userClick();
    ASSERT_TRUE(rt::ui::isValid("w_query"));
    EXPECT_TRUE(w->menu()->item("m_exit").userClick());
    EXPECT_FALSE(sqlca().connected());
    EXPECT_TRUE(rt::ui::openWindows().empty());
}

TEST_F(Frame, ExitWithALostConnectionStillEnds) {
    auto* w = openFrame(Value("2"));
    ASSERT_NE(w, nullptr);
    // The connection is already gone when the exit tries to end it; that must not keep the windows
    // open.
    sqlca().disconnect();
    EXPECT_TRUE(w->menu()->item("m_exit").userClick());
    EXPECT_TRUE(rt::ui::openWindows().empty());
}

}  // namespace
