// The ODBC calls that can wait on the server, as the test program sees them pass.
#pragma once

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace odbccalls {

// For its scope, the calls that can wait on the server made on the thread that made the watch,
// by name, in order.
class Watch {
public:
    Watch();
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    std::vector<std::string> calls() const;
    // Those made on any thread.
    std::set<std::string> anywhere() const;
    // How many times `name` was called on any thread.
    long count(const std::string& name) const;
};

}  // namespace odbccalls
