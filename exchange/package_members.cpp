#include "exchange/package_members.h"

namespace exchange {

const std::vector<PackageMember>& packageMembers() {
    static const std::vector<PackageMember> members = {
        {"vorn", "vorn", "vorn"},       {"cgwcdw", "cgwcdw", "cgdw"}, {"cgwcr", "cgwcr", "cgwcr"},
        {"jdwyhmd", "jdwyhmd", "jdmd"}, {"zlqk", "zlqk", "zlqk"},     {"hjqk", "hjqk", "hjqk"},
        {"unit", "unit", "unit"},       {"expert", "expert", "exp"},
    };
    return members;
}

std::string memberFileName(const PackageMember& m, const std::string& code) {
    return code.empty() ? std::string(m.plainStem) + ".TXT" : std::string(m.codedStem) + code + ".TXT";
}

}  // namespace exchange
