// The tables that carry the record key (item_4, item_dqdm): the record, its child rows and the
// export log, in the order their rows are rewritten or removed.
#pragma once

#include <string>
#include <vector>

namespace maintenance {

// vorn first, then the child tables and the export log.
const std::vector<std::string>& recordKeyTables();

}  // namespace maintenance
