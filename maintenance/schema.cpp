/*
 * Keeps the database's tables as data and writes the SQL that creates them, for PostgreSQL or for
 * the file database. The column lists feed makeTable, buildTables gathers the results in one list,
 * and tables() builds that list once and shares it. Lookups and group lists walk the same list, so
 * its order is the order callers see. The SQL writers take a table and a dialect and only return
 * text; running it is left to the caller. Types stay as declared text and are parsed when a length
 * or a server type is needed.
 */
#include "maintenance/schema.h"

#include <algorithm>
#include <cctype>

namespace maintenance {

namespace {

// A column as the lists below write it. It holds bare pointers and owns nothing, so the strings
// must live until makeTable has copied them; literals do, and the generated names of vorn_cxtj are
// kept in a vector for that reason.
struct Col {
    const char* name;
    const char* type;
};

// Compares names without regard to ASCII case. The sizes are compared first, which also keeps
// std::equal from reading past the end of `b`, since it is given no end for the second range.
bool iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, and a plain char
               // may be negative, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Turns a column list into a table definition. NOT NULL is not written in the lists: it follows
// from the key alone. In cgwcr, item_4, item_dqdm and item_187 become NOT NULL and the other eight
// columns may be null; a table with an empty key has no NOT NULL column at all.
TableDef makeTable(std::string name, TableGroup group, const std::vector<Col>& cols,
                   std::vector<std::string> key, std::vector<IndexDef> indexes = {}) {
    TableDef t;
    t.name = std::move(name);
    t.group = group;
    for (const Col& c : cols) {
        ColumnDef d;
        d.name = c.name;
        d.type = c.type;
        // This comparison heeds case, unlike TableDef::column, so a key must be spelled exactly as
        // its column or the column stays nullable.
        d.notNull = std::find(key.begin(), key.end(), d.name) != key.end();
        t.columns.push_back(std::move(d));
    }
    // The key is moved away only after the loop, which searches it for each column.
    t.primaryKey = std::move(key);
    t.indexes = std::move(indexes);
    return t;
}

// ---- The record tables ---------------------------------------------------------------

std::vector<Col> vornColumns() {
    // The order here is the column order of CREATE TABLE for vorn and for the work tables
    // vorn_query and vorn_temp, which take the same list. Statements that rely on position, such
    // as an INSERT without column names, depend on it. A new column reaches all three tables from
    // this one place.
    return {
        {"item_1", "char(1)"},
        {"item_110", "char(1)"},
        {"item_12", "char(12)"},
        {"item_12_1", "char(12)"},
        {"item_120", "char(30)"},
        {"item_121", "date"},
        {"item_123", "char(2)"},
        {"item_124_1", "char(15)"},
        {"item_125", "char(15)"},
        {"item_125_1", "char(7)"},
        {"item_126", "char(50)"},
        {"item_13", "long varchar"},
        {"item_13_1", "long varchar"},
        {"item_13_2", "long varchar"},
        {"item_13_3", "long varchar"},
        {"item_14", "char(200)"},
        {"item_16", "char(1)"},
        {"item_2", "char(1)"},
        {"item_200", "char(15)"},
        {"item_210", "char(1)"},
        {"item_3", "char(140)"},
        {"item_33", "char(1)"},
        {"item_4", "char(10)"},
        {"item_420", "char(20)"},
        {"item_8", "char(22)"},
        {"item_127", "char(80)"},
        {"item_201", "char(1)"},
        {"item_37", "char(100)"},
        {"item_38", "char(6)"},
        {"item_39", "char(50)"},
        {"item_40", "char(30)"},
        {"item_41", "char(50)"},
        {"item_41_1", "char(20)"},
        {"item_41_2", "char(50)"},
        {"item_41_3", "char(2)"},
        {"item_60", "char(100)"},
        {"item_61", "char(80)"},
        {"item_62", "char(1)"},
        {"item_63", "char(3)"},
        {"item_64", "char(3)"},
        {"item_9", "char(140)"},
        {"item_32", "char(3)"},
        {"item_32_1", "char(10)"},
        {"item_34", "char(14)"},
        {"item_45", "integer"},
        {"item_46", "char(2)"},
        {"item_47", "char(2)"},
        {"item_300", "char(1)"},
        {"item_301", "char(80)"},
        {"item_302", "char(14)"},
        {"item_303", "long varchar"},
        {"item_304", "char(1)"},
        {"item_305", "char(1)"},
        {"item_306", "char(14)"},
        {"item_160", "char(30)"},
        {"item_161", "char(10)"},
        {"item_163", "char(4)"},
        {"item_151", "numeric(9,2)"},
        {"item_152", "numeric(9,2)"},
        {"item_153", "numeric(9,2)"},
        {"item_150", "numeric(5,0)"},
        {"item_140", "char(1)"},
        {"item_142", "numeric(9,2)"},
        {"item_143", "numeric(9,2)"},
        {"item_141", "numeric(9,2)"},
        {"item_162", "numeric(9,2)"},
        {"item_130", "char(80)"},
        {"item_133", "long varchar"},
        {"item_21", "char(1)"},
        {"item_22", "char(50)"},
        {"item_131", "char(1)"},
        {"item_51", "char(20)"},
        {"item_52", "char(80)"},
        {"item_53", "char(30)"},
        {"item_56", "char(30)"},
        {"item_sjdr", "char(1)"},
        {"item_sjdc", "char(1)"},
        {"item_dqdm", "char(3)"},
        {"item_cglb", "char(1)"},
        {"item_144", "numeric(9,2)"},
        {"item_145", "numeric(9,2)"},
        {"item_149", "numeric(9,2)"},
        {"item_154", "numeric(9,2)"},
        {"item_128", "char(80)"},
        {"item_15", "char(10)"},
        {"item_15_1", "char(10)"},
        {"item_142_1", "numeric(9,2)"},
        {"item_142_2", "numeric(9,2)"},
        {"item_142_3", "numeric(9,2)"},
        {"item_xh", "numeric(6,0)"},
        {"item_148", "numeric(9,2)"},
        {"item_243", "numeric(9,2)"},
        {"item_244", "numeric(9,2)"},
        {"item_51_1", "char(1)"},
        {"item_51_2", "numeric(4,0)"},
        {"item_51_3", "numeric(4,0)"},
        {"item_151_1", "numeric(9,2)"},
        {"item_152_1", "numeric(9,2)"},
        {"item_127_1", "char(140)"},
        {"item_check_status", "char(1)"},
        {"outcomebelong", "char(10)"},
        {"patent_type", "char(6)"},
        {"TLinkMan", "char(50)"},
        {"TLinkManTel", "char(50)"},
        {"TLinkManEmail", "char(80)"},
        {"cgtxxs_qt_sm_yy", "char(40)"},
        {"cgtxxs_qt_sm_rj", "char(40)"},
        {"zlxxxcy", "char(1)"},
        {"gjkjjh", "char(2)"},
        {"yjxs_qt_sm", "char(40)"},
        {"gjkjjh_qt_sm", "char(40)"},
        {"ktly_qt_sm", "char(40)"},
        {"zscqxs_qt_sm", "char(40)"},
        {"tyyyfl", "char(1)"},
        {"tyyyfl2", "char(2)"},
        {"dwsx_qt_sm", "char(40)"},
        {"hzzhfs_qt_sm", "char(40)"},
        {"hzzhfs", "char(10)"},
        {"zwzhxyzsr", "numeric(9,2)"},
        {"hzzhsr", "numeric(9,2)"},
        {"jirgzj", "numeric(9,2)"},
        {"ktlydw", "char(140)"},
        {"zhxqyx", "char(1)"},
        {"ncqzhfs", "char(1)"},
        {"ncqzhfs_qt", "char(50)"},
        {"item_52_a", "char(80)"},
        {"item_52_b", "char(80)"},
        {"item_53_a", "char(30)"},
        {"item_53_b", "char(30)"},
        {"yyxg", "char(12)"},
        {"zytj", "char(12)"},
        {"zytj_qt_sm", "char(40)"},
        {"zhzfzc", "char(20)"},
        {"dwzhzczc", "char(20)"},
        {"zhjlbc", "char(1)"},
        {"yfryzt", "char(1)"},
        {"tyshxydm", "char(36)"},
        {"cgtxxs_bzh", "char(80)"},
        {"cgtxxs_bzmc", "char(180)"},
        {"gjkjjhfl", "char(1)"},
        {"gjkjjh_135", "char(1)"},
        {"jszrsr", "numeric(9,2)"},
        {"jsxksr", "numeric(9,2)"},
        {"jszjsr", "numeric(9,2)"},
        {"zscqzrsr", "numeric(9,2)"},
        {"zscqxksr", "numeric(9,2)"},
        {"zhfs", "varchar(2)"},
        {"wyytyyy", "varchar(100)"},
        {"wyytyyy_qt", "varchar(50)"},
        {"cgzhsm", "long varchar"},
        {"gjkjjh_135_qt", "varchar(2)"},
        {"gjkjjh_135_qt_sm", "varchar(50)"},
        {"pjxs_qt_sm", "varchar(50)"},
        {"zhfs_qt_sm", "varchar(50)"},
    };
}

// item_4 and item_dqdm repeat the key of the record a row belongs to, with the same types as in
// vorn; item_187 tells the rows of one record apart. Nothing in the schema declares a foreign key,
// so the link rests on equal values.
std::vector<Col> cgwcrColumns() {
    return {
        {"item_4", "char(10)"},    {"item_dqdm", "char(3)"}, {"item_187", "integer"},
        {"item_180", "char(30)"},  {"item_181", "char(1)"},  {"item_182", "char(14)"},
        {"item_183", "char(1)"},   {"item_184", "char(1)"},  {"item_185", "char(80)"},
        {"item_186", "char(160)"}, {"item_188", "char(1)"},
    };
}

// The same shape with item_190 as the row number within a record. The three key columns stand
// first in the list, though their place has no bearing on the key itself.
std::vector<Col> jdwyhmdColumns() {
    return {
        {"item_4", "char(10)"},   {"item_dqdm", "char(3)"}, {"item_190", "integer"},
        {"item_191", "char(20)"}, {"item_192", "char(20)"}, {"item_193", "char(1)"},
        {"item_194", "char(14)"}, {"item_195", "char(80)"}, {"item_196", "char(30)"},
        {"item_197", "char(30)"}, {"item_198", "char(1)"},  {"item_199", "char(16)"},
    };
}

// Here item_176 numbers the rows of a record.
std::vector<Col> cgwcdwColumns() {
    return {
        {"item_4", "char(10)"},   {"item_dqdm", "char(3)"}, {"item_176", "integer"},
        {"item_170", "char(80)"}, {"item_171", "char(80)"}, {"item_172", "char(6)"},
        {"item_173", "char(20)"}, {"item_174", "char(30)"}, {"item_175", "char(80)"},
    };
}

// item_no numbers the rows of a record here and in hjqk; the two tables count separately.
std::vector<Col> zlqkColumns() {
    return {
        {"item_4", "char(10)"},    {"item_dqdm", "char(3)"},     {"item_no", "integer"},
        {"patent_no", "char(80)"}, {"patent_name", "char(140)"}, {"patent_st", "char(1)"},
        {"patent_ty", "char(1)"},
    };
}

std::vector<Col> hjqkColumns() {
    return {
        {"item_4", "char(10)"}, {"item_dqdm", "char(3)"}, {"item_no", "integer"},
        {"hjlb", "char(1)"},    {"sjdw", "char(180)"},    {"jlnf", "char(4)"},
        {"jlmc", "char(80)"},   {"jldj", "char(30)"},     {"hjxmmc", "char(120)"},
    };
}

// Holds the record's key next to dcpc and nf, so one record can have several rows as long as these
// differ.
std::vector<Col> dcqkkColumns() {
    return {
        {"dcpc", "char(4)"},     {"nf", "char(4)"},        {"sj", "date"},           {"item_4", "char(10)"},
        {"item_3", "char(140)"}, {"item_dqdm", "char(3)"}, {"item_120", "char(20)"}, {"sfdc", "char(1)"},
    };
}

// The region stands here as dqdm. Code that looks for item_dqdm, as recordKeyTables does,
// therefore does not take this table for one that carries the record key.
std::vector<Col> vorn_dmtjColumns() {
    return {
        {"year", "char(4)"},    {"cglb", "char(1)"},    {"dqdm", "char(3)"},
        {"xh", "numeric(5,0)"}, {"item_4", "char(10)"},
    };
}

// ---- Column sets shared by several tables ---------------------------------------------

std::vector<Col> join(std::vector<Col> head, const std::vector<Col>& middle, const std::vector<Col>& tail) {
    // `head` is taken by value, so it can grow and be returned without touching the caller's list.
    // The order is kept: for gljg two columns, then the six contact columns, then one, nine in
    // all.
    head.insert(head.end(), middle.begin(), middle.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A unit's name and contact details (the managing body and its subordinate units).
std::vector<Col> unitContactColumns() {
    // Used by gljg and xsjg, so a change here alters both tables alike.
    return {
        {"unit_name", "char(140)"},   {"unit_addr", "char(100)"}, {"unit_zip", "char(6)"},
        {"unit_checker", "char(30)"}, {"unit_tel", "char(50)"},   {"unit_email", "char(80)"},
    };
}

// A statistics row: its number, condition and title, then the amounts by performer type
// (the row definitions and the results).
std::vector<Col> reportRowColumns() {
    // vorn_report and vorn_report_result put their own columns around these ten, which keeps the
    // names and types equal on both sides. numeric(14,2) leaves twelve digits before the decimal
    // point.
    return {
        {"bh", "char(10)"},      {"tjtj", "char(60)"},        {"xmmc", "char(100)"},
        {"hj", "numeric(14,2)"}, {"dlkyjg", "numeric(14,2)"}, {"dzyx", "numeric(14,2)"},
        {"qy", "numeric(14,2)"}, {"kyzzqy", "numeric(14,2)"}, {"yljg", "numeric(14,2)"},
        {"qt", "numeric(14,2)"},
    };
}

// ---- Code tables ----------------------------------------------------------------------

// A classification read level by level: code, name, end-level flag (1 = codes lie under this
// one), the level (1 = top) and the code of the parent (null at the top level).
TableDef codeTable(const char* name, const char* codeType) {
    // The code and its parent's code share one type, so sjdm can hold whatever xxdm can. Only xxdm
    // is in the key, which leaves sjdm nullable as the top level needs. The index on sjdm serves
    // the step from a code to those below it; its name comes from the table, so cdxx_hy gets
    // cdxx_hy_sjdm.
    return makeTable(name, TableGroup::Reference,
                     {{"xxdm", codeType},
                      {"xxmc", "char(100)"},
                      {"endlevel", "integer"},
                      {"xxjb", "integer"},
                      {"sjdm", codeType}},
                     {"xxdm"}, {{std::string(name) + "_sjdm", {"sjdm"}, false}});
}

// The order of the push_back calls is the order in which tables(), tableNames() and
// recordKeyTables() give the tables. vorn has to stay ahead of its child tables, as callers of
// recordKeyTables() are promised it first.
std::vector<TableDef> buildTables() {
    std::vector<TableDef> v;
    // Shared by vorn, dfjlxx and vorn_cgid, which hold at most one row for a record. The number
    // alone is not unique: the same item_4 may occur under two values of item_dqdm.
    const std::vector<std::string> recordKey = {"item_4", "item_dqdm"};

    // Record tables, in creation order; vorn carries five single-column indexes, one on the name
    // and first completing unit without their blanks at either end, as the duplicate checks
    // compare them, and two that lead from the kind and the region code to the number: the
    // records of a data year of one kind or region (a range of numbers) are found through them,
    // where the file's planner, knowing nothing of the data, would else read a third of the
    // table through the kind's or the region's own index.
    v.push_back(makeTable("vorn", TableGroup::Record, vornColumns(), recordKey,
                          {{"vorn_dqdm", {"item_dqdm"}, false},
                           {"vorn_cglb", {"item_cglb"}, false},
                           {"vorn_item_3", {"item_3"}, false},
                           {"vorn_item_4", {"item_4"}, false},
                           {"vorn_sjdc", {"item_sjdc"}, false},
                           {"vorn_trim_3_9", {"trim(item_3)", "trim(item_9)"}, false},
                           {"vorn_cglb_4", {"item_cglb", "item_4"}, false},
                           {"vorn_dqdm_4", {"item_dqdm", "item_4"}, false}}));
    // The child tables add a row number to the record's key. Two rows with the same item_4 and
    // item_dqdm must differ in item_187, and while such a change is being saved no two may share
    // it even for a moment.
    v.push_back(makeTable("cgwcr", TableGroup::Record, cgwcrColumns(), {"item_4", "item_dqdm", "item_187"}));
    v.push_back(
        makeTable("jdwyhmd", TableGroup::Record, jdwyhmdColumns(), {"item_4", "item_dqdm", "item_190"}));
    v.push_back(
        makeTable("cgwcdw", TableGroup::Record, cgwcdwColumns(), {"item_4", "item_dqdm", "item_176"}));
    v.push_back(makeTable("zlqk", TableGroup::Record, zlqkColumns(), {"item_4", "item_dqdm", "item_no"}));
    v.push_back(makeTable("hjqk", TableGroup::Record, hjqkColumns(), {"item_4", "item_dqdm", "item_no"}));
    // The key begins with dcpc and nf, so its index helps a search by these two; a search by
    // item_4 alone cannot start from it.
    v.push_back(
        makeTable("dcqkk", TableGroup::Record, dcqkkColumns(), {"dcpc", "nf", "item_4", "item_dqdm"}));
    // One row for each combination of year, cglb and dqdm. item_4 lies outside the key and may be
    // null or repeated.
    v.push_back(makeTable("vorn_dmtj", TableGroup::Record, vorn_dmtjColumns(), {"year", "cglb", "dqdm"}));

    // Installation: the stored password (one row, a salted hash, never the password itself).
    v.push_back(makeTable("vorn_pwd", TableGroup::Installation, {{"pwd_hash", "char(128)"}}, {}));
    // Help texts by help key (a window's class name or a record section's key).
    v.push_back(makeTable("vorn_help", TableGroup::Installation,
                          {{"helpkey", "char(50)"}, {"helptitle", "char(100)"}, {"helptext", "long varchar"}},
                          {"helpkey"}));
    // The fields of the achievement bulletin and their titles, in position order ("001" on).
    v.push_back(makeTable("vorn_gbxm", TableGroup::Installation,
                          {{"zddm", "char(30)"}, {"zbmc", "char(60)"}, {"xh", "char(3)"}}, {}));
    // The agency registration (the first row is the installation's own) ...
    v.push_back(makeTable("gljg", TableGroup::Installation,
                          join({{"unit_code", "char(10)"}, {"unit_level", "char(1)"}}, unitContactColumns(),
                               {{"unit_djbz", "char(1)"}}),
                          {}));
    // ... and its subordinate units, identified by their number.
    v.push_back(makeTable("xsjg", TableGroup::Installation,
                          join({{"unit_code", "char(10)"}, {"unit_no", "integer"}}, unitContactColumns(),
                               {{"unit_lrbz", "char(1)"}}),
                          {"unit_no"}));
    // The registering units the record workspace offers (the agency and its subordinate units).
    v.push_back(makeTable("vorn_djdw", TableGroup::Derived,
                          {{"unit_code", "char(10)"}, {"unit_name", "char(140)"}}, {}));
    // Second-level classes of the local project sources.
    v.push_back(makeTable("dfjhxx", TableGroup::Installation,
                          {{"item_126", "char(10)"}, {"item_41_1", "char(20)"}, {"xxmc", "char(100)"}},
                          {"item_126", "item_41_1"}));
    // Required fields per data object, in checking order.
    v.push_back(makeTable(
        "vorn_bitian", TableGroup::Installation,
        {{"dwname", "char(40)"}, {"xh", "integer"}, {"colname", "char(40)"}, {"caption", "char(80)"}},
        {"dwname", "xh"}));

    // Reference tables handed down from above.
    v.push_back(codeTable("cdxx_xkfl", "char(10)"));    // subject classification
    // The codes are up to twelve characters long here, against ten in the other seven tables made
    // by codeTable.
    v.push_back(codeTable("cdxx_ztfl", "char(12)"));    // Chinese Library Classification
    v.push_back(codeTable("cdxx_gxjs", "char(10)"));    // high-tech fields
    v.push_back(codeTable("cdxx_hy", "char(10)"));      // industries
    v.push_back(codeTable("cdxx_shjjmb", "char(10)"));  // socio-economic goals
    v.push_back(codeTable("cdxx_lsbw", "char(10)"));    // affiliated ministries
    v.push_back(codeTable("cdxx_dqdm", "char(10)"));    // regions
    v.push_back(codeTable("cdxx_ktly", "char(10)"));    // project (plan) sources
    // Flat code sets named by a key (a field name of the record), in display order.
    v.push_back(makeTable("cdxx_zd", TableGroup::Reference,
                          {{"zddm", "char(30)"},
                           {"xxdm", "char(20)"},
                           {"xxmc", "char(100)"},
                           {"endlevel", "integer"},
                           {"xh", "integer"}},
                          {"zddm", "xxdm"}));
    // Field info: the record fields the bulletin and the query statistics offer.
    v.push_back(makeTable("zdxx", TableGroup::Reference,
                          {{"zddm", "char(30)"},
                           {"zdmc", "char(60)"},
                           {"zbmc", "char(60)"},
                           {"xh", "integer"},
                           {"dmb", "char(40)"}},
                          {"zddm"}));
    // Statistics row definitions per indicator set ("1" current, "2" earlier).
    v.push_back(makeTable("vorn_report", TableGroup::Reference,
                          join({{"zbtx", "char(1)"}, {"xh", "integer"}}, reportRowColumns(), {}),
                          {"zbtx", "xh"}));
    // Audit rules of the statistics tables per indicator set, in checking order: kind ("H" row,
    // "Z" column, "*" column sums), the expression and the text the audit report shows.
    v.push_back(makeTable("vorn_shgz", TableGroup::Reference,
                          {{"zbtx", "char(1)"},
                           {"xh", "integer"},
                           {"gzlb", "char(1)"},
                           {"gzbds", "char(250)"},
                           {"gzsm", "char(200)"}},
                          {"zbtx", "xh"}));

    // Derived data: emptied by the initialisation together with the records.
    v.push_back(makeTable("unit", TableGroup::Derived,
                          {{"unitcode", "char(10)"},
                           {"unitlevel", "char(1)"},
                           {"upunitcode", "char(10)"},
                           {"endlevel", "integer"},
                           {"item_9", "char(140)"},
                           {"item_37", "char(100)"},
                           {"item_38", "char(6)"},
                           {"item_40", "char(30)"},
                           {"item_41", "char(50)"},
                           {"item_41_2", "char(50)"},
                           {"item_41_3", "char(2)"},
                           {"item_60", "char(100)"},
                           {"item_61", "char(80)"},
                           {"item_62", "char(1)"},
                           {"item_63", "char(3)"},
                           {"item_64", "char(3)"},
                           {"item_163", "char(4)"},
                           {"item_15", "char(110)"},
                           {"item_15_1", "char(110)"},
                           {"item_124_1", "char(110)"},
                           {"item_124_2", "char(110)"},
                           {"unitintroduce", "long varchar"},
                           {"studydirection", "long varchar"},
                           {"advantage", "long varchar"},
                           // The code an imported unit had at its sender; "*" on a unit matched by name.
                           {"unitcodenew", "char(10)"},
                           {"bz", "char(1)"}},
                          {"unitcode"}, {{"unit_upunitcode", {"upunitcode"}, false}}));
    // Experts of a unit; the experts window renumbers item_187 in one save, so no key binds it.
    v.push_back(makeTable("expert", TableGroup::Derived,
                          {{"unitcode", "char(10)"},
                           {"item_187", "integer"},
                           {"item_180", "char(30)"},
                           {"item_182", "char(14)"},
                           {"wyy", "char(4)"},
                           {"wmm", "char(2)"}},
                          {}, {{"expert_unitcode", {"unitcode"}, false}}));
    // Statistics results; at most one row per order number and year.
    v.push_back(makeTable(
        "vorn_report_result", TableGroup::Derived,
        join({{"xh", "integer"}, {"year", "char(4)"}}, reportRowColumns(), {{"glbmdm", "char(10)"}}), {},
        {{"vorn_report_x", {"xh", "year"}, true}}));
    // The local registration-number counters of the query's renumbering: the last serial
    // given per data year and record kind.
    v.push_back(makeTable("vorn_dfdjh", TableGroup::Derived,
                          {{"year", "char(4)"}, {"cglb", "char(1)"}, {"xh", "numeric(6,0)"}},
                          {"year", "cglb"}));
    // Query work tables: the queried records (the columns of vorn) and the query statistics.
    {
        // Both work tables take the columns of vorn but not its key or indexes. All their columns
        // are therefore nullable and the same record may stand in them more than once.
        std::vector<Col> cols = vornColumns();
        v.push_back(makeTable("vorn_query", TableGroup::Derived, cols, {}));
        v.push_back(makeTable("vorn_temp", TableGroup::Derived, cols, {}));
        // Starts with zl; the loop below adds bl1 to bl20, which makes 21 columns.
        std::vector<Col> cx = {{"zl", "char(140)"}};
        // Col keeps only a pointer, so the generated names need an owner that outlives `cx`. The
        // vector is complete when the lambda returns and is not changed afterwards, so the
        // pointers taken from it stay valid.
        static const std::vector<std::string> bl = [] {
            std::vector<std::string> n;
            for (int i = 1; i <= 20; ++i) n.push_back("bl" + std::to_string(i));
            return n;
        }();
        // The loop variable is a reference on purpose: a copy would be destroyed after each pass
        // and leave its c_str() pointer dangling.
        for (const std::string& n : bl) cx.push_back({n.c_str(), "char(30)"});
        v.push_back(makeTable("vorn_cxtj", TableGroup::Derived, cx, {}));
    }
    // Local award records and their export log.
    v.push_back(makeTable("dfjlxx", TableGroup::Derived,
                          {{"item_4", "char(10)"},
                           {"item_dqdm", "char(3)"},
                           {"xmmc", "char(140)"},
                           {"jlnf", "char(4)"},
                           {"jldj", "char(30)"},
                           {"check_status", "char(1)"},
                           {"outcomebelong", "char(10)"},
                           {"item_sjdc", "char(1)"},
                           {"item_sjdr", "char(1)"}},
                          recordKey));
    // Has the key of dcqkk and the same columns except item_120.
    v.push_back(makeTable("dcqkk_dfjlxx", TableGroup::Derived,
                          {{"dcpc", "char(4)"},
                           {"nf", "char(4)"},
                           {"sj", "date"},
                           {"item_4", "char(10)"},
                           {"item_3", "char(140)"},
                           {"item_dqdm", "char(3)"},
                           {"sfdc", "char(1)"}},
                          {"dcpc", "nf", "item_4", "item_dqdm"}));
    // Numeric identifiers of the records and their twenty-digit text form.
    v.push_back(makeTable("vorn_cgid", TableGroup::Derived,
                          {{"item_4", "char(10)"},
                           {"item_dqdm", "char(3)"},
                           {"rept_cgid", "numeric(18,0)"},
                           {"vornid", "char(20)"}},
                          recordKey));
    return v;
}

// Reads the leading digits and stops at the first other character. "9,2)" gives 9, "2)" gives 2,
// and an empty text gives 0. Blanks are not skipped, so " 2)" gives 0 too.
int parseInt(std::string_view s) {
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Works on a copy, byte by byte, with the same cast that iequal needs.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

}  // namespace

// Splits a declared type at its opening parenthesis into a base word and its arguments, in lower
// case, so "CHAR(10)" and "char(10)" are the same. A base word not listed here leaves the type as
// it was constructed, without an error.
ColumnType ColumnType::parse(std::string_view declared) {
    ColumnType t;
    std::string s = lower(declared);
    auto open = s.find('(');
    // Without a parenthesis `open` is npos and substr takes the whole text, so "date" is its own
    // base word.
    std::string base = s.substr(0, open);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    // The closing parenthesis stays in the arguments: "numeric(9,2)" leaves "9,2)". It does no
    // harm, as parseInt stops there.
    std::string args = open == std::string::npos ? std::string() : s.substr(open + 1);
    if (base == "char" || base == "character") {
        t.kind = Kind::Char;
        // A "char" without a length gets 0, which byteLimit then returns.
        t.length = parseInt(args);
    } else if (base == "varchar") {
        t.kind = Kind::Varchar;
        t.length = parseInt(args);
    } else if (base == "long varchar" || base == "text") {
        t.kind = Kind::LongVarchar;
    } else if (base == "integer" || base == "int" || base == "smallint") {
        // The three spellings become one kind, so the declared width of a smallint is lost in the
        // parsed form; the declared text still has it.
        t.kind = Kind::Integer;
    } else if (base == "numeric" || base == "decimal") {
        t.kind = Kind::Numeric;
        t.precision = parseInt(args);
        auto comma = args.find(',');
        // Reads what follows the comma: "9,2)" gives a scale of 2. It must follow the comma
        // directly, since "9, 2)" would give 0. With no comma the scale keeps its initial value.
        if (comma != std::string::npos) t.scale = parseInt(args.substr(comma + 1));
    } else if (base == "date") {
        t.kind = Kind::Date;
    }
    return t;
}

// Parses the type anew at each call. The result is 0 for kinds that have no character length, so a
// caller must not take 0 as a length to cut a text to.
int ColumnDef::byteLimit() const {
    ColumnType t = parsedType();
    return (t.kind == ColumnType::Kind::Char || t.kind == ColumnType::Kind::Varchar) ? t.length : 0;
}

// Returns a pointer into this table's own columns, or null for an unknown name. The pointer holds
// as long as the table lives and its column list does not change.
const ColumnDef* TableDef::column(std::string_view n) const {
    int i = columnIndex(n);
    return i < 0 ? nullptr : &columns[static_cast<size_t>(i)];
}

// A linear search without regard to case, so "tlinkman" finds TLinkMan. The index is zero-based
// and follows the declared order; -1 means there is no such column.
int TableDef::columnIndex(std::string_view n) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (iequal(columns[i].name, n)) return static_cast<int>(i);
    return -1;
}

// The list is built at the first call and not at program start, so code that runs during static
// initialisation can already ask for it. The same object is returned each time, which keeps
// references and pointers into it valid.
const std::vector<TableDef>& tables() {
    static const std::vector<TableDef> all = buildTables();
    return all;
}

// The name is compared without regard to case. The pointer leads into the shared list, so the
// caller must not delete it; an unknown name gives null.
const TableDef* findTable(std::string_view name) {
    for (const TableDef& t : tables())
        if (iequal(t.name, name)) return &t;
    return nullptr;
}

// Collects the names as copies, in schema order. For the record group this begins vorn, cgwcr,
// jdwyhmd, cgwcdw.
std::vector<std::string> tableNames(TableGroup group) {
    std::vector<std::string> r;
    for (const TableDef& t : tables())
        if (t.group == group) r.push_back(t.name);
    return r;
}

// Names the same eight tables as the record group but in its own order, with cgwcdw ahead of
// cgwcr. The list is written by hand, so a record table added to buildTables has to be added here
// as well.
const std::vector<std::string>& recordDropOrder() {
    static const std::vector<std::string> order = {"vorn", "cgwcdw", "cgwcr", "jdwyhmd",
                                                   "zlqk", "hjqk",   "dcqkk", "vorn_dmtj"};
    return order;
}

// This is not the whole derived group: vorn_djdw, vorn_dfdjh and vorn_cgid belong to that group
// but are not in the list. tableNames(TableGroup::Derived) therefore cannot stand in for it.
const std::vector<std::string>& initialisationEmptied() {
    static const std::vector<std::string> emptied = {"unit",       "expert",      "vorn_report_result",
                                                     "vorn_query", "vorn_cxtj",   "vorn_temp",
                                                     "dfjlxx",     "dcqkk_dfjlxx"};
    return emptied;
}

// Outside PostgreSQL the declared text is used unchanged. For the server only the text kinds are
// rewritten.
std::string columnTypeSql(const ColumnDef& c, Dialect d) {
    if (d != Dialect::PostgreSQL) return c.type;
    const ColumnType t = c.parsedType();
    switch (t.kind) {
        case ColumnType::Kind::Char:
        case ColumnType::Kind::Varchar:
            // PostgreSQL pads char(n) with blanks, which varchar does not, so char(10) becomes
            // varchar(10). The "C" collation compares by byte values, which keeps sorting and
            // comparison independent of the server's locale. The server counts characters and
            // byteLimit counts bytes, so a text within the byte limit fits the column too.
            return "varchar(" + std::to_string(t.length) + ") COLLATE \"C\"";
        case ColumnType::Kind::LongVarchar:
            // Unbounded text takes the same collation, so that it compares with the other text
            // columns under one rule.
            return "text COLLATE \"C\"";
        default:
            // Integer, numeric and date types are valid on the server as declared. A type that
            // parse does not know also comes through here unchanged.
            return c.type;
    }
}

// Writes one statement without a closing semicolon. For the file, vorn_djdw gives "CREATE TABLE
// vorn_djdw (unit_code char(10), unit_name char(140))". Names are not quoted, so PostgreSQL folds
// them to lower case and TLinkMan becomes tlinkman there.
std::string createTableSql(const TableDef& t, Dialect d) {
    std::string s = "CREATE TABLE " + t.name + " (";
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const ColumnDef& c = t.columns[i];
        if (i) s += ", ";
        s += c.name + " " + columnTypeSql(c, d);
        if (c.notNull) s += " NOT NULL";
    }
    // Tables without a key, such as vorn_pwd, must skip the clause, since an empty pair of
    // parentheses would be a syntax error. The columns come in key order, which may differ from
    // their order in the table.
    if (!t.primaryKey.empty()) {
        s += ", PRIMARY KEY (";
        for (size_t i = 0; i < t.primaryKey.size(); ++i) s += (i ? ", " : "") + t.primaryKey[i];
        s += ")";
    }
    s += ")";
    return s;
}

// For the file, vorn_cglb_4 gives "CREATE  INDEX vorn_cglb_4 ON vorn (item_cglb , item_4 )", with
// two blanks after CREATE when the index is not unique. A comparison with statement text stored
// elsewhere has to reckon with this spacing.
std::string createIndexSql(const TableDef& t, const IndexDef& ix, Dialect d) {
    std::string s =
        std::string("CREATE ") + (ix.unique ? "UNIQUE " : " ") + "INDEX " + ix.name + " ON " + t.name + " (";
    for (size_t i = 0; i < ix.columns.size(); ++i) {
        // An entry of an index is either a plain column name or an expression such as
        // trim(item_3); a parenthesis in the text is the only thing that tells them apart. On the
        // server that entry becomes "(trim(item_3)) NULLS FIRST".
        const std::string& c = ix.columns[i];
        // An expression stands in parentheses on the server.
        const bool expression = c.find('(') != std::string::npos;
        s += (i ? " , " : "") + (expression && d == Dialect::PostgreSQL ? "(" + c + ")" : c);
        // Nulls first, as the file orders them and as every ORDER BY sent to the server asks.
        if (d == Dialect::PostgreSQL) s += " NULLS FIRST";
    }
    s += " )";
    return s;
}

// The table comes first because its indexes refer to it, so the statements must be run in this
// order. vorn gives nine: one for the table and eight for its indexes.
std::vector<std::string> createStatements(const TableDef& t, Dialect d) {
    std::vector<std::string> r{createTableSql(t, d)};
    for (const IndexDef& ix : t.indexes) r.push_back(createIndexSql(t, ix, d));
    return r;
}

// Gives the statements that add to PostgreSQL the functions the queries share with the file
// database. They are plain CREATE statements without OR REPLACE, so running one again where the
// same function exists is an error.
const std::vector<std::string>& serverFunctions(Dialect d) {
    // An empty list with static lifetime, so that a reference can be returned for the other
    // dialect as well.
    static const std::vector<std::string> none;
    // The order matters: each step function precedes the aggregate that names it, and the
    // two-argument step calls the three-argument one. Within a quoted body a doubled quote stands
    // for one. The aggregate's state starts as null, so 'a', null, 'b' with ',' goes from 'a'
    // through 'a' again to 'a,b'; values that are all null give null. The one-argument form joins
    // with a comma.
    static const std::vector<std::string> postgres = {
        // instr(text, part): the 1-based place of part in text, 0 when absent; null with a null.
        "CREATE FUNCTION instr(text, text) RETURNS integer LANGUAGE sql IMMUTABLE AS "
        "'SELECT strpos($1, $2)'",
        // group_concat(value, separator): the values joined in the order read, nulls left out.
        "CREATE FUNCTION vorn_concat_step(text, text, text) RETURNS text LANGUAGE sql IMMUTABLE AS "
        "'SELECT CASE WHEN $2 IS NULL THEN $1 WHEN $1 IS NULL THEN $2 ELSE $1 || coalesce($3, '''') || $2 "
        "END'",
        "CREATE AGGREGATE group_concat(text, text) (SFUNC = vorn_concat_step, STYPE = text)",
        "CREATE FUNCTION vorn_concat_step(text, text) RETURNS text LANGUAGE sql IMMUTABLE AS "
        "'SELECT vorn_concat_step($1, $2, '','')'",
        "CREATE AGGREGATE group_concat(text) (SFUNC = vorn_concat_step, STYPE = text)",
        // A date is read as its text "YYYY-MM-DD" where the file holds it as text.
        "CREATE FUNCTION substr(date, integer, integer) RETURNS text LANGUAGE sql IMMUTABLE AS "
        "'SELECT substr(to_char($1, ''YYYY-MM-DD''), $2, $3)'",
        "CREATE FUNCTION substr(date, integer) RETURNS text LANGUAGE sql IMMUTABLE AS "
        "'SELECT substr(to_char($1, ''YYYY-MM-DD''), $2)'",
    };
    return d == Dialect::PostgreSQL ? postgres : none;
}

}  // namespace maintenance
