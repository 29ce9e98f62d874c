// The statistics computation of the current indicator set (cb_tj of w_tjbb).
#pragma once

namespace statistics {

class w_tjbb;

// Rebuilds the statistics table of the year shown from the row definitions and the records.
void runCurrentSet(w_tjbb& w);

}  // namespace statistics
