// Characters outside GBK in what an export writes: the rows that hold them, and the one question
// asked about their records before anything is written.
#pragma once

#include <string>
#include <vector>

namespace rt::dw {
class DataWindow;
}

namespace exchange {

// The question about the records (and units) that hold characters outside GBK.
std::string outsideGbkQuestion(const std::vector<std::string>& holders);
// Asks it, OK going on; true at once when nothing holds such characters.
bool askOutsideGbk(const std::vector<std::string>& holders);
// A row holding a text value with characters outside GBK.
bool rowOutsideGbk(const rt::dw::DataWindow& dw, long row);

}  // namespace exchange
