/*
 * Shows one record a section at a time in dw_1, with dw_3 added for the project sections and dw_2
 * in its place for the certificate. A button click puts the section's data object name in
 * is_dataobject and posts ue_dwretrieve, which loads it. While rows arrive, dw_1_retrieverow()
 * decodes the project, IP and unit sections; decodeOverview() decodes the overview once its
 * retrieval is over. Both go by is_dataobject to know which columns they may touch, so it must
 * name what dw_1 holds.
 */
#include "query/w_query_detail.h"

#include <array>
#include <cstring>

#include "records/dates.h"
#include "records/section_codes.h"
#include "records/section_print.h"
#include "runtime/app.h"
#include "runtime/strings.h"
#include "runtime/ui/registry.h"

namespace query {

using rt::Value;

namespace {

constexpr const char* kOverview1 = "d_vorn_cggk";
constexpr const char* kOverview23 = "d_vorn_cggk_jcll";
using namespace records::sections;

using Boxes = std::vector<std::pair<std::string, std::string>>;

// The numbers leave out 6 and 11 to 19, and a box carries the number of its code: 20 pairs "20;"
// with hydm20. The list is built at the first call and kept.
const Boxes& industryBoxes() {
    static const Boxes b =
        numberedBoxes("hydm", {1, 2, 3, 4, 5, 7, 8, 9, 10, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30});
    return b;
}
// Without 2 and 4 in the list, a stored "02;" or "04;" ticks nothing.
const Boxes& highTechBoxes() {
    static const Boxes b = numberedBoxes("gxjsdm", {1, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    return b;
}
const Boxes& goalBoxes() {
    static const Boxes b = numberedBoxes("shjjmb", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    return b;
}

// The code lists of the IP and transformation section, with the IP forms of item_51. A
// two-digit code is looked for with its ";", so that "01" is not found in "10;".
const std::vector<std::pair<const char*, Boxes>>& ipLists() {
    static const std::vector<std::pair<const char*, Boxes>> lists = [] {
        std::vector<std::pair<const char*, Boxes>> out;
        for (const CodeList& l : ipCodeLists()) {
            Boxes boxes;
            // The pair is turned round because tickCodes() wants the code first. A code "01" is
            // looked for as "01;", while a one-character code such as "3" stays bare.
            for (const auto& [box, code] : l.boxes)
                boxes.emplace_back(std::strlen(code) > 1 ? std::string(code) + ";" : std::string(code), box);
            out.emplace_back(l.column, std::move(boxes));
        }
        // dw_1_retrieverow() reads zscqxz1 and zscqxz2 back to decide which objects are visible,
        // so this list has to be ticked before that.
        out.push_back({"item_51", {{"1", "zscqxz1"}, {"3", "zscqxz2"}, {"9", "zscqxz3"}}});
        return out;
    }();
    return lists;
}

// The five keywords of the stored text: four before a ";" each, the rest as the fifth.
std::array<std::string, 5> keywords(const Value& stored) {
    // With "a;b;c" the loop stores "a" and "b", n reaches 3, and the remaining "c" goes to k[2];
    // the last two stay empty. A null text gives five empty keywords.
    std::array<std::string, 5> k;
    if (stored.isNull()) return k;
    std::string rest = stored.toString();
    std::size_t n = 1;
    for (std::size_t p = rest.find(';'); p != std::string::npos; p = rest.find(';'), ++n) {
        if (n <= 4) k[n - 1] = rest.substr(0, p);
        rest = rest.substr(p + 1);
    }
    if (!rest.empty() && n <= 5) k[n - 1] = rest;
    return k;
}

}  // namespace

w_query_detail::w_query_detail()
    : DetailView("w_query_detail"),
      rb_5_jcll(bind<rt::ui::RadioButton>("rb_5_jcll")),
      dw_3(bind<rt::ui::DataWindowControl>("dw_3")) {
    // An entry holds the button, the data object for kind "1" and the one for the other kinds.
    // Only the overview differs between the two.
    sections = {
        {&rb_1, kOverview1, kOverview23},
        {&rb_2, kProject1, kProject1},
        {&rb_8, kProject23, kProject23},
        {&rb_4, kIp, kIp},
        {&rb_5, kUnit1, kUnit1},
        {&rb_5_jcll, kUnit23, kUnit23},
        {&rb_7, "d_vorn_zyyzry", "d_vorn_zyyzry"},
        {&rb_6, "d_vorn_hzwcdw", "d_vorn_hzwcdw"},
        {&rb_3, "d_vorn_jdwyhmd", "d_vorn_jdwyhmd"},
        {&rb_9, "d_vorn_zlqk", "d_vorn_zlqk"},
        {&rb_jdzs, "d_vorn_jdzsnr", "d_vorn_jdzsnr"},
    };
    for (const DetailSection& s : sections) {
        // The handler keeps its own copy of the button pointer, since the loop variable is gone by
        // the time of a click.
        rt::ui::RadioButton* b = s.button;
        b->clicked = [this, b] { section_clicked(*b); };
    }
    // Only dw_1 is decoded row by row; the rows of dw_3 are shown as retrieved.
    dw_1.retrieveRow = [this](long row) {
        dw_1_retrieverow(row);
        return 0;
    };
}

void w_query_detail::open() {
    // takeParm() comes first, because it fills the kind and the record keys that the button choice
    // and the posted retrieval depend on.
    const bool kind1 = takeParm();
    for (rt::ui::RadioButton* b : {&rb_2, &rb_4, &rb_5, &rb_9}) b->setVisible(kind1);
    for (rt::ui::RadioButton* b : {&rb_5_jcll, &rb_8}) b->setVisible(!kind1);
    is_dataobject = kind1 ? kOverview1 : kOverview23;
    dw_13.setDataObject(kind1 ? "d_vorn_cggk_13" : "d_vorn_cggk_13_jcll");
    dw_13_1.setDataObject(kind1 ? "d_vorn_cggk_13_1" : "d_vorn_cggk_13_1_jcll");
    postEvent("ue_dwretrieve");
}

void w_query_detail::section_clicked(rt::ui::RadioButton& b) {
    // The name is set before the event is posted, as ue_dwretrieve() takes its data object from
    // it.
    is_dataobject = sectionOf(b);
    postEvent("ue_dwretrieve");
    // ue_dwretrieve() hides both tabs for this section too, but not until the posted event runs.
    if (&b == &rb_8) {
        tab_1.hide();
        tab_2.hide();
    }
}

void w_query_detail::ue_dwretrieve() {
    if (rb_jdzs.checked()) {
        showCertificate();
    } else {
        // Undoes what showCertificate() did, in case the certificate was the section shown before.
        dw_1.show();
        dw_2.hide();
        tab_2.hide();
        // The data object goes in before the retrieval, as retrieveSection() fits its arguments to
        // it. dw_1_retrieverow() then runs within that retrieval.
        dw_1.setDataObject(is_dataobject);
        retrieveSection(dw_1);
        // Only the overview has the result set of the pages.
        dw_1.shareData(dw_13);
        dw_1.shareData(dw_13_1);
        dw_1.setFocus();
        tab_1.setVisible(rb_1.checked());
    }
    // The certificate branch reaches this point as well, so a dw_3 left over from a project
    // section is hidden there too. printShown() relies on that visibility.
    if (is_dataobject == kProject1 || is_dataobject == kProject23) {
        dw_3.show();
        retrieveSection(dw_3);
    } else {
        dw_3.hide();
    }
    // decodeOverview() works on row 1 without checking that it exists, so an empty result is kept
    // out here.
    if ((is_dataobject == kOverview1 || is_dataobject == kOverview23) && dw_1.rowCount() > 0)
        decodeOverview();
}

// The overview's stored values in its display columns, on its one row.
void w_query_detail::decodeOverview() {
    const long row = 1;
    if (dw_1.getItemString(row, "item_1").isNull()) dw_1.setItem(row, "item_1", Value("1"));
    const auto k = keywords(dw_1.getItemString(row, "item_14"));
    // Empty keywords are written as well, so ztc1 to ztc5 are all set whatever the stored text
    // holds.
    for (std::size_t i = 0; i < k.size(); ++i) dw_1.setItem(row, "ztc" + std::to_string(i + 1), Value(k[i]));
    tickCodes(dw_1, row, "item_125", industryBoxes());
    const Value date = dw_1.getItemDate(row, "item_121");
    // The fixed-width format makes the cuts below work: "2024.03.05" gives "2024" at 0, "03" at 5
    // and "05" at 8. A null date blanks all three parts.
    const std::string text = date.isNull() ? "" : rt::str::formatDate(*date.toDate(), "yyyy.mm.dd");
    dw_1.setItem(row, "yy", Value(text.empty() ? "" : text.substr(0, 4)));
    dw_1.setItem(row, "mm", Value(text.empty() ? "" : text.substr(5, 2)));
    dw_1.setItem(row, "dd", Value(text.empty() ? "" : text.substr(8, 2)));
    // The high-tech and goal columns are touched only for the overview of their own kind.
    if (is_dataobject == kOverview1) {
        tickCodes(dw_1, row, "item_124_1", highTechBoxes());
        const Value form = dw_1.getItemString(row, "item_123");
        // Only the first character of a list is kept, so "2;3;" becomes "2"; a value without ";"
        // stays as it is.
        if (holds(form, ";")) dw_1.setItem(row, "item_123", Value(form.toString().substr(0, 1)));
    } else {
        tickCodes(dw_1, row, "item_200", goalBoxes());
    }
}

// The detail sections' code lists, for each row the retrieval delivers.
void w_query_detail::dw_1_retrieverow(long row) {
    // ue_dwretrieve() gives dw_1 this same data object just before retrieving, so the name tells
    // which columns the row has.
    const std::string& section = is_dataobject;
    const auto get = [&](const char* column) { return dw_1.getItemString(row, column); };
    if (section == kProject1 || section == kProject23) {
        const Value sources = get("item_126");
        // Several sources may be ticked on one row, but dfjhbs is a single column: the last
        // matching source with a non-empty retrievedName decides it.
        for (const Source& s : kSources) {
            if (!holds(sources, std::string(s.code) + ";")) continue;
            dw_1.setItem(row, s.box, Value("1"));
            if (*s.retrievedName) dw_1.setItem(row, "dfjhbs", Value(s.retrievedName));
        }
        const Value plan = get("item_41_1");
        if (!plan.isNull()) dw_1.setItem(row, "dfjhxs", plan);
        const Value national = get("gjkjjh");
        // The code is copied before gjkjjh may be overwritten with "99" below, so the later test
        // against kClass2Plans still sees the stored "17" or "21".
        const std::string code = national.isNull() ? "" : national.toString();
        if (code == "01")
            dw_1.setItem(row, "gjkjjhfl", Value("1")), dw_1.setItem(row, "gjkjjh_135", Value("2"));
        if (code == "02")
            dw_1.setItem(row, "gjkjjhfl", Value("1")), dw_1.setItem(row, "gjkjjh_135", Value("1"));
        if (code == "17" || code == "21")
            dw_1.setItem(row, "gjkjjh", Value("99")), dw_1.setItem(row, "gjkjjhfl", Value("2"));
        // This comes last so that its "2" replaces a "1" set for code "01" or "02". The test for
        // an empty code is needed because find() reports an empty text as present in any string.
        if (holds(sources, "01;") && !code.empty() &&
            std::string(kClass2Plans).find(code) != std::string::npos)
            dw_1.setItem(row, "gjkjjhfl", Value("2"));
        // The evaluation date also in its parts, as the section's form shows it.
        records::setDateParts(dw_1, row, get("item_34"), {"pjrq_yy", "pjrq_mm", "pjrq_dd"});
    }
    if (section == kIp) {
        // The boxes must be ticked before the two visibility tests below, which read zscqxz1 and
        // zscqxz2 from this row.
        for (const auto& [list, boxes] : ipLists()) tickCodes(dw_1, row, list, boxes);
        const bool patents = get("zscqxz1").toString() == "1";
        // Visibility belongs to the objects of dw_1 and not to a row, so with several rows the
        // last one retrieved decides.
        for (const char* o : kPatentObjects) dw_1.setObjectVisible(o, patents);
        const bool formThree = get("zscqxz2").toString() == "1";
        for (const char* o : kFormThreeObjects) dw_1.setObjectVisible(o, formThree);
        tickCodes(dw_1, row, "item_161",
                  {{"1;", "tgxs1"},
                   {"2;", "tgxs2"},
                   {"3;", "tgxs3"},
                   {"4;", "tgxs4"},
                   {"5;", "tgxs5"},
                   {"9;", "tgxs9"}});
    }
    if (section == kUnit1 || section == kUnit23) {
        const Value attribute = get("item_62");
        const char* codes[] = {"1", "2", "3", "4", "9"};
        // A stored "9" matches at i = 4, so dwsx5 becomes "1" and dwsx1 to dwsx4 become "0". A
        // null or unlisted value leaves the five columns untouched.
        for (int i = 0; i < 5 && !attribute.isNull(); ++i) {
            if (attribute.toString() != codes[i]) continue;
            for (int b = 0; b < 5; ++b)
                dw_1.setItem(row, "dwsx" + std::to_string(b + 1), Value(b == i ? "1" : "0"));
            break;
        }
    }
}

// The section shown: the certificate with its pages, the project with its awards, else dw_1.
void w_query_detail::printShown() {
    // The awards are printed only while dw_3 is visible; the other cases, the certificate among
    // them, go to the base class.
    if (!rb_jdzs.checked() && dw_3.visible())
        records::printSection(title(), sle_2.text(), {&dw_1, &dw_3});
    else
        DetailView::printShown();
}

VORN_REGISTER_WINDOW(w_query_detail);

}  // namespace query
