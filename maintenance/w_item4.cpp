#include "maintenance/w_item4.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "maintenance/record_keys.h"
#include "maintenance/w_pwinput.h"
#include "runtime/app.h"
#include "runtime/ui/registry.h"
#include "runtime/ui/ui.h"

using rt::ui::Icon;

namespace maintenance {

namespace {
const char* kTitle = "系统提示信息";

bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string serial6(long n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06ld", n);
    return buf;
}
}  // namespace

w_item4::w_item4()
    : DefinedWindow("w_item4"),
      cb_3(bind<rt::ui::CommandButton>("cb_3")),
      cb_2(bind<rt::ui::CommandButton>("cb_2")),
      st_3(bind<rt::ui::StaticText>("st_3")),
      dw_1(bind<rt::ui::DataWindowControl>("dw_1")),
      st_2(bind<rt::ui::StaticText>("st_2")),
      st_1(bind<rt::ui::StaticText>("st_1")),
      sle_1_1(bind<rt::ui::SingleLineEdit>("sle_1_1")),
      sle_3(bind<rt::ui::SingleLineEdit>("sle_3")),
      cb_1(bind<rt::ui::CommandButton>("cb_1")),
      sle_2(bind<rt::ui::SingleLineEdit>("sle_2")),
      sle_1(bind<rt::ui::SingleLineEdit>("sle_1")),
      st_4(bind<rt::ui::StaticText>("st_4")),
      st_5(bind<rt::ui::StaticText>("st_5")) {
    cb_1.clicked = [this] { cb_1_clicked(); };
    cb_2.clicked = [this] { closeWindow(); };
    cb_3.clicked = [this] { cb_3_clicked(); };
}

void w_item4::open() {
    if (openedThroughPrompt(*this)) sle_2.setFocus();
}

// Refused before anything is written: a "最大值" that is not ten digits, serials beyond
// 999999, and a new number that a record outside the list holds in any record-key table.
void w_item4::cb_1_clicked() {
    const std::string max = sle_2.text(), region = sle_3.text();
    if (max.empty() || region.empty()) {
        rt::ui::messageBox(kTitle, "'最大值'及'地区码'不能为空");
        return;
    }
    if (max.size() != 10 || !allDigits(max)) {
        rt::ui::messageBox(kTitle, "'最大值'必须是十位数字：四位年份加六位序号。", Icon::Exclamation);
        return;
    }
    const std::string year = max.substr(0, 4);
    const long serial = std::stol(max.substr(4));
    auto& sqlca = rt::app().sqlca;
    dw_1.setTransObject(sqlca);
    const long n = dw_1.retrieve(year, region);
    if (n <= 0) return;
    if (serial + n - 1 > 999999) {
        rt::ui::messageBox(kTitle, "重新编号后的序号将超过999999，未作任何改动。", Icon::Exclamation);
        return;
    }
    std::vector<std::string> olds, news;
    for (long i = 1; i <= n; ++i) {
        olds.push_back(dw_1.getItemString(i, 1).toString());
        news.push_back(year + serial6(serial + n - i));
    }
    const std::set<std::string> listed(olds.begin(), olds.end());
    for (const std::string& number : news) {
        if (listed.count(number)) continue;
        for (const std::string& table : recordKeyTables()) {
            rt::Value found(0LL);
            sqlca.selectInto("SELECT count(*) FROM " + table + " WHERE item_4 = ? AND item_dqdm = ?",
                             {number, region}, {&found});
            if (found.toInteger() != 0) {
                rt::ui::messageBox(kTitle, "登记号 " + number + " 已被库中其他记录使用，未作任何改动。",
                                   Icon::Exclamation);
                return;
            }
        }
    }

    rt::ui::HourGlass hourglass;
    std::string error;
    bool ok = sqlca.begin() == 0;
    if (!ok) error = sqlca.SQLErrText;
    if (ok) ok = renumber(olds, news, region, error);
    if (ok && sqlca.commit() != 0) {
        ok = false;
        error = sqlca.SQLErrText;
    }
    if (!ok) {
        sqlca.rollback();
        rt::ui::messageBox(kTitle, "重新编号失败，数据库未作任何改动。\n" + error, Icon::StopSign);
    }
}

// Through a temporary number first, so that a new number still held by a later record of the
// list never collides on the way.
bool w_item4::renumber(const std::vector<std::string>& olds, const std::vector<std::string>& news,
                       const std::string& region, std::string& error) {
    auto& sqlca = rt::app().sqlca;
    auto rewrite = [&](const std::string& from, const std::string& to) {
        for (const std::string& table : recordKeyTables()) {
            if (sqlca.execute("UPDATE " + table + " SET item_4 = ? WHERE item_4 = ? AND item_dqdm = ?",
                              {to, from, region}) == rt::db::kError) {
                error = table + ": " + sqlca.SQLErrText;
                return false;
            }
        }
        return true;
    };
    auto parked = [](const std::string& number) { return "#" + number.substr(1); };
    for (const std::string& old : olds)
        if (!rewrite(old, parked(old))) return false;
    for (size_t i = 0; i < olds.size(); ++i) {
        st_1.setText(news[i]);
        st_2.setText(olds[i] + "/" + region);
        rt::ui::yield();
        if (!rewrite(parked(olds[i]), news[i])) return false;
    }
    return true;
}

void w_item4::cb_3_clicked() {
    if (dw_1.update() != 1) rt::ui::messageBox(kTitle, "数据存盘失败!\n" + dw_1.lastError(), Icon::StopSign);
}

VORN_REGISTER_WINDOW(w_item4);

}  // namespace maintenance
