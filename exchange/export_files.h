// Export files built under temporary names and put in place of their targets: a target that
// was there is kept aside until keep() (gone for good) or withdraw() (back in its place).
#pragma once

#include <string>
#include <vector>

namespace exchange {

class FilePlacement {
public:
    FilePlacement() = default;
    ~FilePlacement() { keep(); }
    FilePlacement(const FilePlacement&) = delete;
    FilePlacement& operator=(const FilePlacement&) = delete;

    // Renames built to target, the older target kept aside beside it. False with the reason
    // in *error: this target is as it was, the earlier placements stay until withdraw().
    bool place(const std::string& built, const std::string& target, std::string* error);
    // The placed files stay: the older ones are gone for good.
    void keep();
    // The placed files go and the older ones come back.
    void withdraw();
    bool empty() const { return placed_.empty(); }

private:
    struct Placed {
        std::string target, older;
    };
    std::vector<Placed> placed_;
};

}  // namespace exchange
