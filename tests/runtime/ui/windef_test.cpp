// Window definitions: every file in windows/ loads, every registered window builds from its
// file and binds its members, and a malformed file is refused with the file and the entry named.
#include "runtime/ui/windef.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/app.h"
#include "runtime/ui/dwcontrol.h"
#include "runtime/ui/registry.h"
#include "tests/support/appfolder.h"

// The calls to these two in EveryRegisteredWindowBuildsAndBinds also make the linker bring in the
// object that defines each one, so neither declaration is just for the check on the sum.
extern "C" int vorn11_library_present();
extern "C" int vorn11_sjcl_library_present();

namespace {

using namespace rt::ui;

// Turns a parse into its refusal text. An accepted definition gives an empty string, in which no
// expected fragment can be found, so a malformed case that slips through fails its test.
// Exceptions of other types are not caught here and fail the calling test.
std::string definitionError(const std::string& yaml) {
    try {
        parseWindowDef(yaml, "windows/w_t.yaml", "w_t");
    } catch (const DefinitionError& e) {
        return e.what();
    }
    return "";
}

TEST(WindowDefinitions, EveryFileInTheTreeLoads) {
    vorn::test::AppFolder folder;
    // The problems come back as a list, so one run reports each of them as its own failure; an
    // empty list passes.
    const auto errors = checkDefinitions(rt::defaultDataDir() + "windows/");
    for (const auto& e : errors) ADD_FAILURE() << e;
}

TEST(WindowDefinitions, EveryRegisteredWindowBuildsAndBinds) {
    // Fatal on purpose: without both libraries the class list below would not be worth walking.
    ASSERT_EQ(vorn11_library_present() + vorn11_sjcl_library_present(), 2);
    vorn::test::AppFolder folder;
    const auto classes = registeredClasses();
    // A fixed sample of classes must be in the registry. Without it, an empty registry would let
    // the loop below pass with nothing constructed.
    for (const char* cls : {"w_login", "w_main", "w_glrz", "w_find", "w_lr_cglb"})
        EXPECT_NE(std::find(classes.begin(), classes.end(), cls), classes.end()) << cls;
    for (const std::string& cls : classes) {
        // The try sits inside the loop, so a class that throws is reported by name and the
        // remaining ones are still built.
        try {
            auto w = construct(cls);
            EXPECT_EQ(w->className(), cls);
        } catch (const std::exception& e) {
            ADD_FAILURE() << cls << ": " << e.what();
        }
    }
}

// Each window, frame included, inside a 1366×768 screen less a 40-pixel panel.
void expectFits(const Window& w, const std::string& what) {
    // The frame adds 3 pixels on each side, 6 in all, and the window's own x counts too: a window
    // at x 10 may be at most 1350 wide.
    EXPECT_LE(w.x() + w.width() + 2 * 3, 1366) << what;
    // The height gets 30 more than the two 3-pixel borders, 36 in all, and must end by 768 - 40 =
    // 728.
    EXPECT_LE(w.y() + w.height() + 30 + 2 * 3, 728) << what;
}

TEST(WindowDefinitions, EveryWindowWithItsFrameFitsTheDesktop) {
    // The largest size that fits at the origin: 1360 + 6 = 1366 and 692 + 36 = 728. One pixel more
    // in either direction is refused, which pins both limits exactly.
    EXPECT_TRUE(Desktop::fits(1360, 692));
    EXPECT_FALSE(Desktop::fits(1361, 692));
    EXPECT_FALSE(Desktop::fits(1360, 693));
    vorn::test::AppFolder folder;
    int windows = 0;
    for (const auto& e : std::filesystem::directory_iterator(rt::defaultDataDir() + "windows/")) {
        if (e.path().extension() != ".yaml") continue;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        // Menu definitions have no geometry to measure. The newline in the pattern ties the match
        // to the start of a line, so the same words further along a line do not count.
        if (text.str().find("\ntype: menu") != std::string::npos) continue;
        const std::string name = e.path().stem().string();
        try {
            // A plain Window takes the definition here, so files whose class is not registered are
            // measured as well.
            Window w(name, WindowType::Main);
            build(w, windowDefinition(name));
            expectFits(w, name);
            // Counted only after the build has succeeded; a definition that throws is reported
            // below and left out of the total.
            ++windows;
        } catch (const std::exception& ex) {
            ADD_FAILURE() << name << ": " << ex.what();
        }
    }
    // Keeps the loop from passing on an empty or wrongly filled folder, where no window would have
    // been measured.
    EXPECT_GT(windows, 50);
    // The second pass measures the window as its own class leaves it after construction, which the
    // plain Window above cannot show.
    for (const std::string& cls : registeredClasses()) {
        try {
            // The temporary that construct returns lives until the end of this full expression, so
            // the reference is valid throughout expectFits.
            expectFits(*construct(cls), cls);
        } catch (const std::exception& ex) {
            ADD_FAILURE() << cls << ": " << ex.what();
        }
    }
}

// A valid head for bodies that test something else, so the refusal can only come from the body.
// Its 400 by 300 is also the area that the controls are checked against.
const char* kHead = "title: 测试\ntype: response\nwidth: 400\nheight: 300\n";

TEST(WindowDefinitions, MalformedEntriesNameTheFileAndTheEntry) {
    vorn::test::AppFolder folder;
    // One malformed definition: a label for the failure output, the YAML, and the fragments that
    // must all appear in the message.
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> expected;
    };
    // Frame sizes in the messages are the window's plus 6 and 36: 1361×300 becomes 1367×336, and
    // 400×693 becomes 406×729. With y 40, a height of 660 ends at 40 + 660 + 36 = 736, past 728,
    // though it would fit at y 0. A control at x 350 and 90 wide ends at 440 in a window of 400;
    // one at y 90 and 20 high ends at 110 in a tab of 100. Names must be unique over the whole
    // window, tab pages included, and a nameless control is cited by its position counted from 1.
    const Case cases[] = {
        {"unknown window key", "colour: red\n", {"未知的键 “colour”"}},
        {"unknown window type", "title: x\ntype: dialog\nwidth: 10\nheight: 10\n", {"type", "dialog"}},
        {"window larger than the screen", "type: main\nwidth: 1400\nheight: 300\n", {"1366"}},
        {"frame wider than the desktop", "type: main\nwidth: 1361\nheight: 300\n", {"1367×336", "1366×728"}},
        {"frame taller than the desktop", "type: main\nwidth: 400\nheight: 693\n", {"406×729", "1366×728"}},
        {"frame pushed off the desktop", "type: main\ny: 40\nwidth: 400\nheight: 660\n", {"1366×728"}},
        {"unknown control key",
         "controls:\n  - {kind: commandbutton, name: cb_1, x: 1, y: 1, width: 9, height: 9, colour: red}\n",
         {"cb_1", "未知的键 “colour”"}},
        {"key of another kind",
         "controls:\n  - {kind: commandbutton, name: cb_1, x: 1, y: 1, width: 9, height: 9, password: "
         "true}\n",
         {"cb_1", "password"}},
        {"unknown kind",
         "controls:\n  - {kind: button, name: cb_1, x: 1, y: 1, width: 9, height: 9}\n",
         {"cb_1", "未知的控件类型 “button”"}},
        {"no kind", "controls:\n  - {name: cb_1, x: 1, y: 1, width: 9, height: 9}\n", {"cb_1", "kind"}},
        {"no name",
         "controls:\n  - {kind: statictext, x: 1, y: 1, width: 9, height: 9}\n",
         {"controls[1]", "name"}},
        {"duplicate name",
         "controls:\n  - {kind: statictext, name: st_1, x: 1, y: 1, width: 9, height: 9}\n"
         "  - {kind: statictext, name: st_1, x: 1, y: 20, width: 9, height: 9}\n",
         {"st_1", "重复"}},
        {"duplicate name on a tab page",
         "controls:\n  - {kind: statictext, name: st_1, x: 1, y: 1, width: 9, height: 9}\n"
         "  - kind: tab\n    name: tab_1\n    x: 1\n    y: 20\n    width: 300\n    height: 200\n"
         "    pages:\n      - name: tabpage_1\n        controls:\n"
         "          - {kind: statictext, name: st_1, x: 1, y: 1, width: 9, height: 9}\n",
         {"st_1", "重复"}},
        {"missing data object",
         "controls:\n  - {kind: datawindow, name: dw_1, dataobject: d_nowhere, x: 1, y: 1, width: 9, height: "
         "9}\n",
         {"dw_1.dataobject", "d_nowhere", "不存在"}},
        {"missing geometry",
         "controls:\n  - {kind: statictext, name: st_1, x: 1, y: 1, width: 9}\n",
         {"st_1", "height"}},
        {"negative size",
         "controls:\n  - {kind: statictext, name: st_1, x: 1, y: 1, width: -9, height: 9}\n",
         {"st_1", "宽度"}},
        {"not a number",
         "controls:\n  - {kind: statictext, name: st_1, x: 1, y: 1, width: wide, height: 9}\n",
         {"st_1.width", "整数"}},
        {"outside the window",
         "controls:\n  - {kind: statictext, name: st_1, x: 350, y: 1, width: 90, height: 9}\n",
         {"st_1", "超出"}},
        {"outside the tab page",
         "controls:\n  - kind: tab\n    name: tab_1\n    x: 0\n    y: 0\n    width: 200\n    height: 100\n"
         "    pages:\n      - name: tabpage_1\n        controls:\n"
         "          - {kind: statictext, name: st_1, x: 1, y: 90, width: 9, height: 20}\n",
         {"tab_1.tabpage_1.st_1：超出"}},
        {"tab without pages",
         "controls:\n  - {kind: tab, name: tab_1, x: 1, y: 1, width: 90, height: 90}\n",
         {"tab_1", "pages"}},
        {"unknown page key",
         "controls:\n  - kind: tab\n    name: tab_1\n    x: 0\n    y: 0\n    width: 200\n    height: 100\n"
         "    pages:\n      - {name: tabpage_1, title: x}\n",
         {"tab_1.tabpage_1", "未知的键 “title”"}},
        {"bad alignment",
         "controls:\n  - {kind: statictext, name: st_1, x: 1, y: 1, width: 9, height: 9, alignment: "
         "middle}\n",
         {"st_1.alignment", "middle"}},
        {"broken YAML", "controls: [\n", {"YAML"}},
    };
    for (const Case& c : cases) {
        // A find anchored at position 0 is a starts-with test. Bodies that open with title or type
        // bring their own head and go in as they are; putting kHead before them would repeat its
        // keys and could hide the error under test.
        const std::string body = c.body.rfind("title:", 0) == 0 || c.body.rfind("type:", 0) == 0
                                     ? c.body
                                     : std::string(kHead) + c.body;
        const std::string message = definitionError(body);
        // Required of each case, the unparsable YAML included, whatever else the message says.
        EXPECT_NE(message.find("windows/w_t.yaml"), std::string::npos) << c.what << ": " << message;
        for (const auto& e : c.expected)
            EXPECT_NE(message.find(e), std::string::npos) << c.what << ": " << message;
    }
}

TEST(WindowDefinitions, BuildsControlsPagesAndInitialProperties) {
    vorn::test::AppFolder folder;
    // kHead ends in a newline, so the raw string carries on at the start of a line. Its
    // indentation is part of the YAML, and reindenting it with the C++ code would change the
    // structure.
    const WindowDef def = parseWindowDef(std::string(kHead) + R"(enter_as_tab: true
controls:
  - {kind: commandbutton, name: cb_ok, text: 确定, x: 10, y: 250, width: 90, height: 30, taborder: 20, default: true}
  - {kind: dropdownlistbox, name: ddlb_1, x: 10, y: 10, width: 120, height: 26, items: [甲, 乙, 丙], selected: 2}
  - kind: tab
    name: tab_1
    x: 10
    y: 50
    width: 380
    height: 190
    pages:
      - name: tabpage_1
        text: 第一页
        controls:
          - {kind: datawindow, name: dw_1, dataobject: d_userid, x: 5, y: 5, width: 300, height: 120, visible: false}
      - {name: tabpage_2, text: 第二页}
)",
                                         "windows/w_t.yaml", "w_t");
    // Built straight from the parsed definition, so the test needs no w_t file or registered
    // class.
    DefinedWindow w("w_t", def);
    EXPECT_EQ(w.type(), WindowType::Response);
    EXPECT_EQ(w.title(), "测试");
    EXPECT_TRUE(w.enterAsTab());
    EXPECT_EQ(w.width(), 400);

    // bind looks a control up by name and kind and hands back the window's own object; the loop at
    // the end of this test covers its refusals.
    auto& ok = w.bind<CommandButton>("cb_ok");
    EXPECT_EQ(ok.text(), "确定");
    EXPECT_TRUE(ok.isDefault);
    EXPECT_EQ(ok.tabOrder(), 20);
    EXPECT_EQ(ok.y(), 250);
    auto& list = w.bind<DropDownListBox>("ddlb_1");
    EXPECT_EQ(list.totalItems(), 3);
    // The selected entry counts from 1: 2 picks 乙 out of 甲, 乙, 丙.
    EXPECT_EQ(list.text(), "乙");
    auto& tab = w.bind<Tab>("tab_1");
    ASSERT_EQ(tab.pageCount(), 2);
    EXPECT_EQ(tab.page(2).text(), "第二页");
    auto& dw = w.bind<DataWindowControl>("dw_1");
    // The window finds dw_1 by its bare name although it lies on a page, and its parent is that
    // page, not the tab. The cast gives both sides of the comparison the same pointer type.
    EXPECT_EQ(dw.parent(), static_cast<Container*>(&tab.page(1)));
    EXPECT_EQ(dw.dataObject(), "d_userid");
    EXPECT_FALSE(dw.visible());
    // Creation order is the file's.
    std::vector<std::string> names;
    // The walk goes depth first: a page is followed by its own controls before the next page, so
    // dw_1 stands between tabpage_1 and tabpage_2.
    for (Control* c : w.allControls()) names.push_back(c->name());
    EXPECT_EQ(names,
              (std::vector<std::string>{"cb_ok", "ddlb_1", "tab_1", "tabpage_1", "dw_1", "tabpage_2"}));

    // A member without its control, or bound to another kind, fails at construction.
    for (const char* name : {"cb_missing", "ddlb_1"}) {
        try {
            w.bind<CommandButton>(name);
            // Reached only when bind returned instead of throwing. The failure is not fatal, so
            // the second name is still tried.
            ADD_FAILURE() << name;
        } catch (const DefinitionError& e) {
            // The message must lead back to the definition as well as to the member, since the
            // error shows up in code that names only the control.
            EXPECT_NE(std::string(e.what()).find("windows/w_t.yaml"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
}

TEST(WindowDefinitions, MenusBuildTheirItems) {
    const MenuDef def = parseMenuDef(R"(type: menu
items:
  - name: m_file
    text: 文件
    microhelp: 文件操作
    toolbar_text: 文件
    items:
      - {name: m_open, text: 打开}
      - {name: m_-1, text: "-"}
      - {name: m_hidden, text: 隐藏, visible: false}
)",
                                     "windows/m_t.yaml", "m_t");
    auto m = def.build();
    EXPECT_EQ(m->name(), "m_t");
    // Items are addressed by a dotted path from the top level, so an item of a submenu needs its
    // parent's name in front, as in m_file.m_open.
    EXPECT_EQ(m->item("m_file").microHelp, "文件操作");
    // The entry whose text is a lone dash reads back as a separator.
    EXPECT_TRUE(m->item("m_file.m_-1").isSeparator());
    EXPECT_FALSE(m->item("m_file.m_hidden").visible());

    // Three refusals: two items with the same name at one level, a key the format does not know,
    // and a definition without its type line.
    for (const char* bad : {"type: menu\nitems:\n  - {name: m_a, text: a}\n  - {name: m_a, text: b}\n",
                            "type: menu\nitems:\n  - {name: m_a, text: a, shortcut: F2}\n",
                            "items:\n  - {name: m_a, text: a}\n"}) {
        try {
            parseMenuDef(bad, "windows/m_t.yaml", "m_t");
            ADD_FAILURE() << bad;
        } catch (const DefinitionError& e) {
            // Only the file is required in a menu's message here; the entry's name is not checked.
            EXPECT_NE(std::string(e.what()).find("windows/m_t.yaml"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
