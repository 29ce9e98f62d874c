// A window class of the data-processing library opened by name from the main library.
#include "runtime/ui/registry.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "shell/registry_probe.h"
#include "tests/support/testui.h"

namespace {

// The library as the starter loads it: from the folder of the program.
void* loadSjcl() {
    auto self = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return dlopen((self / "libvorn11_sjcl.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
}

TEST(WindowRegistry, WindowOfTheOtherLibraryOpensByClassName) {
    vorn::test::TestUi ui;
    ASSERT_NE(loadSjcl(), nullptr) << dlerror();
    EXPECT_TRUE(rt::ui::isRegistered("w_sjcl_probe"));
    EXPECT_EQ(vorn11::openSjclProbe("来自主库"), "来自主库");
    rt::ui::Window* w = rt::ui::find("w_sjcl_probe");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title(), "数据处理库");
    EXPECT_EQ(ui.modelessShows(), std::vector<std::string>{"w_sjcl_probe"});
}

}  // namespace
