// A fresh installation with one record of the workspace, its completing units and persons,
// and helpers to drive the certificate window.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "certificates/w_cgzs_print.h"
#include "runtime/app.h"
#include "runtime/formats/docx.h"
#include "runtime/ui/registry.h"
#include "tests/support/testui.h"

namespace certtest {

using certificates::w_cgzs_print;

class Certificates : public vorn::test::AppTest {
protected:
    Certificates() : AppTest({.database = vorn::test::Database::Starter, .dataProcessing = true}) {
        // Each certificate made says where it was saved.
        for (const char* d : {certificates::kUnitDocument, certificates::kPersonDocument})
            ui.allowMessage("系统提示", "文档已保存在：\n" + folder.file(d));
    }

    // A record with `units` further completing units and the persons given (name, rank, unit).
    void record(int units, const std::vector<std::tuple<std::string, int, std::string>>& persons) {
        exec("INSERT INTO gljg (unit_code, unit_level, unit_name) VALUES ('110000', '2', ' 发证机构 ')");
        exec(
            "INSERT INTO vorn (item_4, item_dqdm, item_3, item_9, item_120, item_121, item_cglb) VALUES "
            "('2024000001', '110', '成果甲', '第一单位', '京001', '2024-11-30', '1')");
        for (int i = 1; i <= units; ++i)
            exec("INSERT INTO cgwcdw (item_4, item_dqdm, item_176, item_170) VALUES ('2024000001', '110', " +
                 std::to_string(i) + ", '单位" + std::to_string(i) + "')");
        for (auto& [name, rank, unit] : persons)
            exec(
                "INSERT INTO cgwcr (item_4, item_dqdm, item_187, item_180, item_185) VALUES ('2024000001', "
                "'110', " +
                std::to_string(rank) + ", '" + name + "', " + (unit.empty() ? "NULL" : "'" + unit + "'") +
                ")");
    }
    static w_cgzs_print& open() {
        vorn::test::act([] { rt::ui::open("w_sjcl"); });
        return vorn::test::openWindow<w_cgzs_print>("w_cgzs_print");
    }
    std::string bookmark(const std::string& file, const std::string& name) {
        rt::formats::Docx d;
        EXPECT_TRUE(d.load(folder.file(file))) << file;
        EXPECT_TRUE(d.hasBookmark(name)) << name;
        return d.bookmarkText(name);
    }
};

}  // namespace certtest
