// The codes of the detail sections that the entry form unpacks into its boxes and the
// read-only detail view shows: the section objects, the project sources, the code lists of the
// intellectual-property section and the objects its forms show or hide.
#pragma once

#include <array>
#include <utility>
#include <vector>

namespace records::sections {

inline constexpr const char* kProject1 = "d_vorn_lxpjjl";
inline constexpr const char* kProject23 = "d_vorn_lxpjjl_jcll";
inline constexpr const char* kIp = "d_vorn_zscqcgyy";
inline constexpr const char* kUnit1 = "d_vorn_dywcdw";
inline constexpr const char* kUnit23 = "d_vorn_dywcdw_jcll";

// The project-source boxes: box, code, the name shown for it when retrieved and when the box
// is chosen ("" for the national plan).
struct Source {
    const char* box;
    const char* code;
    const char* retrievedName;
    const char* focusName;
};
inline constexpr Source kSources[] = {
    {"ktly1", "01", "", ""},
    {"ktly2", "02", "部门计划", "部门计划"},
    {"ktly3", "03", "地方计划", "地方计划"},
    {"ktly5", "05", "部门基金", "部门基金"},
    {"ktly6", "06", "地方基金", "地方基金"},
    {"ktly7", "07", "国际合作", "国际合作"},
    {"ktly8", "08", "横向委托", "横向委托"},
    {"ktly9", "09", "民间基金", "民间基金"},
    {"ktly10", "10", "自选", "自选课题"},
    {"ktly19", "19", "其他", "其他"},
};

// The national plans that are of the second class under the national-plan source.
inline constexpr const char* kClass2Plans = "03;04;05;06;07;08;09;10;11;12;13;14;15;16;18;19;20;22;23;24;25;26;99;";

// A code list of the IP section: its column, and each box with the code it stands for.
struct CodeList {
    const char* column;
    std::vector<std::pair<const char*, const char*>> boxes;  // box, code
};
const std::vector<CodeList>& ipCodeLists();

// The patent counts, shown with the patent form; the objects of the third form.
inline constexpr std::array<const char*, 6> kPatentObjects = {"t_14", "item_51_2", "t_15",
                                                              "t_16", "item_51_3", "t_17"};
inline constexpr std::array<const char*, 12> kFormThreeObjects = {
    "item_53_t",   "item_53",   "t_18",        "item_52",   "item_53_a_t", "item_53_a",
    "item_52_a_t", "item_52_a", "item_53_b_t", "item_53_b", "item_52_b_t", "item_52_b"};

}  // namespace records::sections
