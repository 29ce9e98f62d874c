#include "shell/m_main.h"

#include "runtime/app.h"
#include "runtime/functions.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"
#include "shell/f_open_title.h"

namespace shell {

using rt::ui::MenuItem;

void openMenuWindow(const std::string& className) { rt::fn::openIfRegistered(className); }

namespace {

MenuItem& bar(rt::ui::Menu& m, const char* name, const char* text, const char* microHelp,
              const char* toolbar) {
    MenuItem& i = m.add(name, text);
    i.microHelp = microHelp;
    i.toolbarItemText = toolbar;
    return i;
}

MenuItem& opens(MenuItem& parent, const char* name, const char* text, const char* className) {
    MenuItem& i = parent.add(name, text);
    std::string cls = className;
    i.clicked = [cls] { openMenuWindow(cls); };
    return i;
}

void separator(MenuItem& parent, const char* name) { parent.add(name, "-"); }

// 用户注册: the registration window takes the login type of the frame, so that a management
// agency registering from the menu gets its level.
void openRegistration() {
    if (!rt::ui::isRegistered("w_glrz")) {
        openMenuWindow("w_glrz");
        return;
    }
    rt::ui::Window* frame = rt::ui::find("w_main");
    if (frame && !frame->stringParm().isNull())
        rt::ui::openWithParm("w_glrz", frame->stringParm());
    else
        rt::ui::open("w_glrz");
}

}  // namespace

std::unique_ptr<rt::ui::Menu> m_main() {
    auto m = std::make_unique<rt::ui::Menu>("m_main");
    // The menu's own chosen event.
    m->clicked = [] { openMenuWindow("w_jgmdr"); };

    MenuItem& glrz = bar(*m, "m_glrz", "用户管理", "用户管理", "用户注册");
    glrz.add("m_6", "用户注册").clicked = [] { openRegistration(); };
    opens(glrz, "m_5", "导入用户注册信息", "w_jgmdr");
    opens(glrz, "m_导出用户注册信息", "导出用户注册信息", "w_gljgdc");

    MenuItem& sjcl = bar(*m, "m_sjcl", "数据处理", "数据处理", "数据处理");
    opens(sjcl, "m_sjcl_outcome", "科技成果", "w_sjcl");
    opens(sjcl, "m_sjcl_unit", "单位信息", "w_unit");

    bar(*m, "m_sjdr", "数据导入", "数据导入", "数据导入").clicked = [] { openMenuWindow("w_sjdr_copy"); };
    bar(*m, "m_sjdc", "数据导出", "数据导出", "数据导出").clicked = [] { openMenuWindow("w_sjdc"); };
    bar(*m, "m_cx", "数据查询", "数据查询", "查询").clicked = [] { openMenuWindow("w_query"); };
    bar(*m, "m_bbtj", "年度统计", "年度统计", "年度统计").clicked = [] { openMenuWindow("w_tjbb"); };

    MenuItem& xtwh = bar(*m, "m_xtwh", "系统维护", "系统维护", "系统维护");
    opens(xtwh, "m_csh", "初始化", "w_ini");
    separator(xtwh, "m_-4");
    xtwh.add("m_9", "建立单位库").clicked = [] { m_9_clicked(); };
    separator(xtwh, "m_-3");
    opens(xtwh, "m_sjbf", "数据备份", "w_pwinput1");
    opens(xtwh, "m_1", "数据恢复", "w_pwinput");
    separator(xtwh, "m_-1");
    opens(xtwh, "m_4", "上报文件改名", "w_rename");
    separator(xtwh, "m_-");
    opens(xtwh, "m_2", "数据整理", "w_sjzl");
    xtwh.add("m_清理数据库日志", "清理数据库日志").clicked = [] { m_clear_log_clicked(); };
    separator(xtwh, "m_-2");
    opens(xtwh, "m_7", "更新代码表", "w_syst_import");
    opens(xtwh, "m_8", "定义课题来源二级分类", "w_dfjhxx");
    separator(xtwh, "m_-0");
    xtwh.add("m_删除空记录", "删除空记录").clicked = [] { m_delete_empty_clicked(); };
    opens(xtwh, "m_", "设置帮助信息", "w_help_input").setVisible(false);

    bar(*m, "m_help", "帮助", "查询", "帮助").clicked = [] { m_help_clicked(); };
    bar(*m, "m_exit", "退出", "退出", "退出").clicked = [] { m_exit_clicked(); };
    return m;
}

void m_help_clicked() { showHelp("w_main"); }

void m_exit_clicked() {
    rt::app().sqlca.disconnect();
    rt::ui::close("w_main");
}

}  // namespace shell
