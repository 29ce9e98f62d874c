// The statistics computation of the earlier indicator set (cb_tj of w_tjbb_c).
#pragma once

namespace statistics {

class w_tjbb_c;

// Rebuilds the statistics table of the year shown from the row definitions and the records,
// and writes it to VORNTJ.TXT.
void runEarlierSet(w_tjbb_c& w);

}  // namespace statistics
