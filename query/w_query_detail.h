// The read-only detail view of one queried record: one section at a time, chosen by its button,
// with the stored code lists shown as ticked boxes. It writes nothing.
#pragma once

#include "query/w_query_detail_view.h"

namespace query {

class w_query_detail : public DetailView {
public:
    w_query_detail();
    void open() override;

    rt::ui::RadioButton& rb_5_jcll;
    rt::ui::DataWindowControl& dw_3;

    void ue_dwretrieve() override;
    void dw_1_retrieverow(long row);

private:
    void section_clicked(rt::ui::RadioButton& b);
    void decodeOverview();
    void printShown() override;
};

}  // namespace query
