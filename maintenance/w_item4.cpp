#include "maintenance/w_item4.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "maintenance/record_keys.h"
#include "maintenance/w_pwinput.h"
#include "runtime/app.h"
#include "runtime/db/sqltext.h"
#include "runtime/dw/unit_of_work.h"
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
// 999999, and a new number that a record outside the list holds in any record-key table (found
// in the unit of work, which is rolled back).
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
    rt::db::Params args = rt::db::sqltext::startsWithBounds(year);
    args.emplace_back(region);
    const long n = dw_1.retrieveWith(args);
    if (n <= 0) return;
    rt::ui::yield();  // the list stands on the screen before the checks
    if (serial + n - 1 > 999999) {
        rt::ui::messageBox(kTitle, "重新编号后的序号将超过999999，未作任何改动。", Icon::Exclamation);
        return;
    }
    std::vector<std::string> olds, news;
    for (long i = 1; i <= n; ++i) {
        olds.push_back(dw_1.getItemString(i, 1).toString());
        news.push_back(year + serial6(serial + n - i));
    }
    rt::ui::HourGlass hourglass;
    std::string error, taken;
    bool ok = sqlca.begin() == 0;
    if (!ok) error = sqlca.SQLErrText;
    if (ok) ok = renumber(olds, news, region, error, taken);
    if (ok && sqlca.commit() != 0) {
        ok = false;
        error = sqlca.SQLErrText;
    }
    if (ok) return;
    sqlca.rollback();
    if (!taken.empty())
        rt::ui::messageBox(kTitle, "登记号 " + taken + " 已被库中其他记录使用，未作任何改动。",
                           Icon::Exclamation);
    else
        rt::ui::messageBox(kTitle, "重新编号失败，数据库未作任何改动。\n" + error, Icon::StopSign);
}

// Through a temporary number first, so that a new number still held by a later record of the
// list never collides on the way; where the keys wait for the COMMIT, straight. The numbers, old,
// parked and new, go into a table of the connection's own; each table is then rewritten from it a
// slice of records a statement.
bool w_item4::renumber(const std::vector<std::string>& olds, const std::vector<std::string>& news,
                       const std::string& region, std::string& error, std::string& taken) {
    auto& sqlca = rt::app().sqlca;
    // Records a slice: on a server, as many as a statement there takes at once, each slice's
    // statements sent together.
    const size_t kSlice = std::max<size_t>(500, static_cast<size_t>(sqlca.batchRows()));
    auto run = [&](const std::string& what, const std::string& sql, const rt::db::Params& params) {
        if (sqlca.execute(sql, params) != rt::db::kError) return true;
        error = what + ": " + sqlca.SQLErrText;
        return false;
    };
    // The numbers' columns take the type of the record key's; `free` marks a new number that no
    // record of the list holds.
    if (!run("renumbering", "DROP TABLE IF EXISTS renumbering", {}) ||
        !run("renumbering",
             "CREATE TEMPORARY TABLE renumbering AS SELECT item_4 AS old, item_4 AS parked, item_4 AS new, 0 "
             "AS seq, 0 AS free FROM vorn WHERE 0 = 1",
             {}) ||
        !run("renumbering", "CREATE INDEX renumbering_old ON renumbering (old)", {}) ||
        !run("renumbering", "CREATE INDEX renumbering_parked ON renumbering (parked)", {}))
        return false;
    const std::set<std::string> listed(olds.begin(), olds.end());
    rt::db::Params numbers;
    for (size_t i = 0; i < olds.size(); ++i) {
        for (const std::string& v : {olds[i], "#" + olds[i].substr(1), news[i]})
            numbers.push_back(rt::Value(v));
        numbers.push_back(rt::Value(static_cast<long long>(i)));
        numbers.push_back(rt::Value(static_cast<long long>(listed.count(news[i]) ? 0 : 1)));
    }
    if (sqlca.insertRows("renumbering", {"old", "parked", "new", "seq", "free"}, numbers) == rt::db::kError) {
        error = "renumbering: " + sqlca.SQLErrText;
        return false;
    }
    // The planner knows how few they are beside the records.
    if (!run("renumbering", "ANALYZE renumbering", {})) return false;
    // Every record of the year and region is in the list: a new number that none of them holds
    // can be held only by a row of another table that belongs to no record (the highest is said).
    for (const std::string& table : recordKeyTables()) {
        if (table == "vorn") continue;
        rt::Value held;
        const rt::db::Read read = sqlca.selectInto(
            "SELECT MAX(item_4) FROM " + table +
                " WHERE item_dqdm = ? AND item_4 IN (SELECT new FROM renumbering WHERE free = 1)",
            {rt::Value(region)}, {&held});
        if (read.failed()) {
            error = table + ": " + read.reason();
            return false;
        }
        if (!held.isNull() && held.toString() > taken) taken = held.toString();
    }
    if (!taken.empty()) return false;
    // The statement of rows [from, to) of the list in `table`: parked, given their new numbers
    // from the parked ones, or, with the keys checked at COMMIT, straight from the old ones. The
    // slice's numbers also bound the rows as a range of the key, so that the server reads the
    // slice's entries of an index, not the index from its start.
    enum class Pass { Park, Number, Straight };
    auto rewrite = [&](const std::string& table, size_t from, size_t to, Pass pass) {
        std::string low, high;
        for (size_t i = from; i < to; ++i) {
            const std::string key = pass == Pass::Number ? "#" + olds[i].substr(1) : olds[i];
            if (i == from || key < low) low = key;
            if (i == from || key > high) high = key;
        }
        const std::string source = pass == Pass::Number ? "parked" : "old";
        const std::string set = pass == Pass::Park ? "'#' || substr(item_4, 2)"
                                                   : "(SELECT new FROM renumbering WHERE " + source + " = " +
                                                         table + ".item_4)";
        return rt::db::Batched{
            "UPDATE " + table + " SET item_4 = " + set +
                " WHERE item_dqdm = ? AND item_4 >= ? AND item_4 <= ? AND item_4 IN (SELECT " + source +
                " FROM renumbering WHERE seq >= ? AND seq < ?)",
            {rt::Value(region), rt::Value(low), rt::Value(high), rt::Value(static_cast<long long>(from)),
             rt::Value(static_cast<long long>(to))}};
    };
    // The statements of `tables`, on a server sent together; a failure names its table where the
    // database says which failed.
    auto send = [&](const std::vector<std::string>& tables, size_t from, size_t to, Pass pass) {
        rt::db::Batch batch;
        for (const std::string& table : tables) {
            batch.push_back(rewrite(table, from, to, pass));
            batch.back().what = table;
        }
        if (sqlca.executeBatch(batch) != rt::db::kError) return true;
        error = sqlca.SQLErrText;
        return false;
    };
    // With the keys checked at COMMIT, each table in one statement over the whole list, a table a
    // step of the progress: slices in one pass could take again a row that an earlier slice has
    // just given the old number of a later record.
    if (sqlca.deferKeys(recordKeyTables())) {
        st_1.setText(news.back());
        st_2.setText(olds.back() + "/" + region);
        for (const std::string& table : recordKeyTables()) {
            rt::ui::yield();
            if (!send({table}, 0, olds.size(), Pass::Straight)) return false;
        }
        return run("renumbering", "DROP TABLE renumbering", {});
    }
    // Each slice's last record stands in the progress before the slice is written: the old number
    // while the slice is parked, the new one beside it while it is numbered.
    for (size_t from = 0; from < olds.size(); from += kSlice) {
        const size_t to = std::min(olds.size(), from + kSlice);
        st_2.setText(olds[to - 1] + "/" + region);
        rt::ui::yield();
        if (!send(recordKeyTables(), from, to, Pass::Park)) return false;
    }
    for (size_t from = 0; from < olds.size(); from += kSlice) {
        const size_t to = std::min(olds.size(), from + kSlice);
        st_1.setText(news[to - 1]);
        st_2.setText(olds[to - 1] + "/" + region);
        rt::ui::yield();
        if (!send(recordKeyTables(), from, to, Pass::Number)) return false;
    }
    return run("renumbering", "DROP TABLE renumbering", {});
}

void w_item4::cb_3_clicked() {
    rt::dw::UnitOfWork unit(rt::app().sqlca);
    unit.update(dw_1);
    if (!unit.commit()) rt::ui::messageBox(kTitle, "数据存盘失败!\n" + unit.reason(), Icon::StopSign);
}

VORN_REGISTER_WINDOW(w_item4);

}  // namespace maintenance
