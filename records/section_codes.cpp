/*
 * Supplies the constant table that ties each box of a form to the code it stands for, grouped by
 * column. It is built on the first call, and later calls return a reference to the same list.
 */
#include "records/section_codes.h"

namespace records::sections {

const std::vector<CodeList>& ipCodeLists() {
    // Take the code from the pair, not from the digit in the box name: yyxg4 stands for "4", but
    // zytj4 stands for "9".
    static const std::vector<CodeList> lists = {
        {"wyytyyy",
         {{"nouse01", "01"},
          {"nouse02", "02"},
          {"nouse03", "03"},
          {"nouse04", "04"},
          {"nouse05", "05"},
          {"nouse06", "06"},
          {"nouse07", "07"},
          {"nouse08", "08"},
          {"nouse09", "09"},
          {"nouse10", "10"},
          {"nouse11", "11"},
          {"nouse12", "12"},
          {"nouse99", "99"}}},
        {"yyxg", {{"yyxg1", "1"}, {"yyxg2", "2"}, {"yyxg3", "3"}, {"yyxg4", "4"}}},
        {"zytj", {{"zytj1", "1"}, {"zytj2", "2"}, {"zytj3", "3"}, {"zytj4", "9"}}},
        {"zhzfzc",
         {{"zhzfzc1", "1"},
          {"zhzfzc2", "2"},
          {"zhzfzc3", "3"},
          {"zhzfzc4", "4"},
          {"zhzfzc5", "5"},
          {"zhzfzc9", "9"}}},
        {"dwzhzczc",
         {{"dwzhzczc1", "1"},
          {"dwzhzczc2", "2"},
          {"dwzhzczc3", "3"},
          {"dwzhzczc4", "4"},
          {"dwzhzczc5", "5"},
          {"dwzhzczc6", "6"}}},
    };
    return lists;
}

}  // namespace records::sections
