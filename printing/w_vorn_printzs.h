// The appraisal certificate of the workspace's current record, ten pages for every kind; only
// page 1 has a variant by kind.
#pragma once

#include "printing/paged_form.h"

namespace printing {

class w_vorn_printzs : public paged_form {
public:
    w_vorn_printzs();

    rt::ui::CommandButton& cb_help;

protected:
    std::string pageObject(int p) const override;
    void rowRetrieved(long row) override;
};

}  // namespace printing
