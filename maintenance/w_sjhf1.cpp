/*
 * Registers a restore window whose whole behaviour is the base w_sjhf run with one constant
 * variant record.
 */
#include "maintenance/w_sjhf1.h"

#include "runtime/ui/registry.h"

namespace maintenance {

namespace {
const w_sjhf::Variant kEarlier{
    "w_sjhf1", "数据恢复（vorn.db）", "vorn.db", "您选择的文件非数据库份文件！", true, false};
}

w_sjhf1::w_sjhf1() : w_sjhf(kEarlier) {}

VORN_REGISTER_WINDOW(w_sjhf1);

}  // namespace maintenance
