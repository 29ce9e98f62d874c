// The statistics upload: the statistics table of the report year as one dBASE file
// "TJBB" + code + ".DBF" in a chosen folder.
#pragma once

#include "statistics/upload_window.h"

namespace statistics {

class w_tjbb_sb : public upload_window {
public:
    w_tjbb_sb();
    void open() override;
    void cb_ok_clicked();

protected:
    std::string initialFolder() const override;
};

}  // namespace statistics
