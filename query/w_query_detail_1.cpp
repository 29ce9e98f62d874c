/*
 * Shows one record a section at a time in dw_1, or the certificate in dw_2, using its own data
 * objects for the overview, project and IP sections. A click sets is_dataobject and posts
 * ue_dwretrieve, while open() calls the retrieval directly. All decoding, that of the overview
 * included, happens in dw_1_retrieverow() as the rows arrive, and is_dataobject selects which code
 * lists apply to the row.
 */
#include "query/w_query_detail_1.h"

#include "runtime/ui/registry.h"

namespace query {

using rt::Value;

namespace {

constexpr const char* kOverview1 = "d_vorn_cggk_q1";
constexpr const char* kOverview23 = "d_vorn_cggk_jcll_q1";
constexpr const char* kProject1 = "d_vorn_lxpjjl_query";
constexpr const char* kProject23 = "d_vorn_pjjl_jcll";
constexpr const char* kIp = "d_vorn_zscqcgyy_q1";

std::vector<int> upTo(int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
}

// The project sources 01 to 10 in ktly1 to ktly10, "19;" in ktly11.
const std::vector<std::pair<std::string, std::string>>& sourceBoxes() {
    // The list is built once and then shared. "19;" is added by hand because its box number, 11,
    // differs from its code, which numberedBoxes() cannot express.
    static const auto b = [] {
        auto boxes = numberedBoxes("ktly", upTo(10));
        boxes.emplace_back("19;", "ktly11");
        return boxes;
    }();
    return b;
}

}  // namespace

w_query_detail_1::w_query_detail_1() : DetailView("w_query_detail_1") {
    sections = {
        {&rb_1, kOverview1, kOverview23},          {&rb_2, kProject1, kProject1},
        {&rb_8, kProject23, kProject23},           {&rb_4, kIp, kIp},
        {&rb_5, "d_vorn_dywcdw", "d_vorn_dywcdw"}, {&rb_7, "d_vorn_zyyzry", "d_vorn_zyyzry"},
        {&rb_6, "d_vorn_hzwcdw", "d_vorn_hzwcdw"}, {&rb_3, "d_vorn_jdwyhmd", "d_vorn_jdwyhmd"},
        {&rb_9, "d_vorn_zlqk", "d_vorn_zlqk"},     {&rb_jdzs, "d_vorn_jdzsnr", "d_vorn_jdzsnr"},
    };
    for (const DetailSection& s : sections) {
        // The handler holds the pointer by value, since the loop variable does not outlive the
        // loop.
        rt::ui::RadioButton* b = s.button;
        b->clicked = [this, b] {
            is_dataobject = sectionOf(*b);
            postEvent("ue_dwretrieve");
        };
    }
    dw_1.retrieveRow = [this](long row) {
        dw_1_retrieverow(row);
        return 0;
    };
}

void w_query_detail_1::open() {
    const bool kind1 = takeParm();
    // rb_5 is not switched here: its section uses the same data object for every kind.
    for (rt::ui::RadioButton* b : {&rb_2, &rb_4, &rb_9}) b->setVisible(kind1);
    rb_8.setVisible(!kind1);
    is_dataobject = kind1 ? kOverview1 : kOverview23;
    // The pages get their data objects before ue_dwretrieve() shares the rows of dw_1 with them.
    dw_13.setDataObject(kind1 ? "d_vorn_cggk_13_q1" : "d_vorn_cggk_13_jcll_q1");
    dw_13_1.setDataObject(kind1 ? "d_vorn_cggk_13_1_q1" : "d_vorn_cggk_13_1_jcll_q1");
    // The overview at once, without waiting for a posted retrieval.
    ue_dwretrieve();
}

void w_query_detail_1::ue_dwretrieve() {
    if (rb_jdzs.checked()) {
        showCertificate();
        // showCertificate() has hidden dw_1 and tab_1, so nothing below may run and bring them
        // back.
        return;
    }
    dw_1.show();
    dw_2.hide();
    tab_2.hide();
    dw_1.setDataObject(is_dataobject);
    retrieveSection(dw_1);
    // The test goes by the data object and not by rb_1, so it also holds for the call from open(),
    // where no button was clicked.
    const bool overview = is_dataobject == kOverview1 || is_dataobject == kOverview23;
    if (overview) {
        dw_1.shareData(dw_13);
        dw_1.shareData(dw_13_1);
    }
    // The pages stand beside the overview; the wider sections take their place.
    tab_1.setVisible(overview);
    dw_1.setFocus();
}

void w_query_detail_1::dw_1_retrieverow(long row) {
    if (row < 1) return;
    const std::string& section = is_dataobject;
    if (section == kOverview1 || section == kOverview23) {
        // Three keywords: the first two before a ";" each, all the rest as the third.
        std::string k[3];
        const Value stored = dw_1.getItemString(row, "item_14");
        const std::string text = stored.isNull() ? "" : stored.toString();
        // "a;b;c;d" gives "a", "b" and "c;d": only the first two separators split. "a;b" leaves
        // the third keyword empty.
        if (const std::size_t p = text.find(';'); p != std::string::npos) {
            k[0] = text.substr(0, p);
            const std::string rest = text.substr(p + 1);
            if (const std::size_t q = rest.find(';'); q != std::string::npos) {
                k[1] = rest.substr(0, q);
                k[2] = rest.substr(q + 1);
            } else {
                k[1] = rest;
            }
        }
        for (int i = 0; i < 3; ++i) dw_1.setItem(row, "ztc" + std::to_string(i + 1), Value(k[i]));
        // upTo(16) yields the codes "01;" to "16;" for hydm1 to hydm16.
        tickCodes(dw_1, row, "item_125", numberedBoxes("hydm", upTo(16)));
    }
    if (section == kOverview1) tickCodes(dw_1, row, "item_124_1", numberedBoxes("gxjsdm", upTo(11)));
    // Both project data objects use the same source list, while the high-tech and goal lists each
    // belong to one overview.
    if (section == kProject23 || section == kProject1) tickCodes(dw_1, row, "item_126", sourceBoxes());
    if (section == kOverview23) tickCodes(dw_1, row, "item_200", numberedBoxes("shjjmb", upTo(13)));
    if (section == kIp)
        tickCodes(dw_1, row, "item_32_1",
                  {{"1;", "nouse1"}, {"2;", "nouse2"}, {"3;", "nouse3"}, {"9;", "nouse4"}});
}

VORN_REGISTER_WINDOW(w_query_detail_1);

}  // namespace query
