// The registration form of the workspace's current record, page by page: eight pages for an
// applied-technology record, seven for the other kinds; tick marks from the coded columns.
#pragma once

#include "printing/paged_form.h"

namespace printing {

class w_vorn_print : public paged_form {
public:
    w_vorn_print();

    rt::ui::StaticText& st_4;
    rt::ui::CommandButton& cb_word;
    rt::ui::DataWindowControl& dw_2;

protected:
    std::string pageObject(int p) const override;
    void fillBlank(int p) override;
    void rowRetrieved(long row) override;
};

}  // namespace printing
