// The earlier read-only detail view of one queried record, with the earlier code sets: sixteen
// industries, eleven high-tech fields, eleven project sources, thirteen socio-economic goals and
// four reasons for not applying. It writes nothing.
#pragma once

#include "query/w_query_detail_view.h"

namespace query {

class w_query_detail_1 : public DetailView {
public:
    w_query_detail_1();
    void open() override;

    void ue_dwretrieve() override;
    void dw_1_retrieverow(long row);
};

}  // namespace query
