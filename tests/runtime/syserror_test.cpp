// What an exception that reaches the person says.
#include "runtime/syserror.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Raises one exception per table row and compares the result of rt::exceptionReason with the exact
// text expected. Filesystem errors put the path in front of the reason, system errors and
// allocation failures give the reason alone, and the last two rows tell words passed through from
// words that get wrapped.
TEST(ExceptionReason, IsSaidInChineseWithTheFile) {
    // 300 characters exceed the usual 255-byte limit on one path component, so status throws
    // instead of reporting a missing file.
    const std::string longName = "/tmp/" + std::string(300, 'a');
    struct Case {
        const char* what;
        std::function<void()> raise;
        std::string said;
    };
    const Case cases[] = {
        {"a file name too long", [&] { (void)std::filesystem::status(longName); },
         "文件 " + longName + "：文件名太长"},
        {"a folder that cannot be listed",
         [] { std::filesystem::directory_iterator it("/nonexistent-vorn11-folder"); },
         "文件 /nonexistent-vorn11-folder：文件或文件夹不存在"},
        {"the system's error", [] { throw std::system_error(EACCES, std::generic_category()); },
         "没有访问权限"},
        {"no memory", [] { throw std::bad_alloc(); }, "内存不足"},
        {"the program's own words", [] { throw std::runtime_error("数据对象 d_x：没有列"); },
         "数据对象 d_x：没有列"},
        {"a library's words", [] { (void)std::stoi("x"); }, "程序内部出错（stoi）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.raise();
            // Reached only when raise returns normally; without it a row that throws nothing would
            // pass.
            ADD_FAILURE() << "no throw";
        } catch (const std::exception& e) {
            EXPECT_EQ(rt::exceptionReason(e), c.said);
        }
    }
}

}  // namespace
