// File and query helpers of the tests: whole files, zip archives as given, GBK lines, and the
// rows of a query as text.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vorn::test {

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// Writes a zip archive holding the members (stored name, bytes) as given, unsafe names included.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members);
// The lines in GBK, each ended by CRLF.
std::string gbkLines(const std::vector<std::string>& lines);
// The rows of a query on the shared connection as tab-joined lines, nulls as "<null>"; a failed
// query fails the test.
std::vector<std::string> queryRows(const std::string& sql);

}  // namespace vorn::test
