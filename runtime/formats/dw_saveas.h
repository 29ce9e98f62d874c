// The file-format writers as the DataWindow's save-as writers.
#pragma once

namespace rt::formats {

// Registers Excel, text, CSV, WKS, DIF and dBASE with the DataWindow's save-as table.
// Done once when the runtime loads; calling it again is harmless.
void registerDataWindowWriters();

}  // namespace rt::formats
