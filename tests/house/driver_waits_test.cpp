// The scenario driver waits for the screen, never for a fixed time: every wait of the front end
// for the window system goes through its one wait (`waitUntil`, a round trip through the window
// manager each turn, one bound), so a loaded machine only makes it slower. A timed line elsewhere
// says why its time is its own ("// own time: ...", on it or on one of the two lines above).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_data.h"

namespace {

namespace fs = std::filesystem;

// "file:line" of each timed line of the driver's sources outside its one wait.
std::vector<std::string> timedLines(const fs::path& folder) {
    static const std::regex timed(
        R"re(\.elapsed\(\)|qWait\(|msleep\(|usleep\(|sleep_for\(|processEvents\([^)]*,)re");
    static const std::regex waitStart(R"re(^\s*bool waitUntil\()re");
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (!e.is_regular_file() || (e.path().extension() != ".cpp" && e.path().extension() != ".h"))
            continue;
        std::ifstream in(e.path());
        std::string line;
        int depth = -1;   // the braces open inside the one wait, -1 outside it
        int marked = -9;  // the last line that says its time is its own (it covers two after it)
        for (int n = 1; std::getline(in, line); ++n) {
            if (depth < 0 && std::regex_search(line, waitStart)) depth = 0;
            if (depth >= 0) {
                for (char c : line) depth += c == '{' ? 1 : c == '}' ? -1 : 0;
                if (depth <= 0 && line.find('}') != std::string::npos) depth = -1;
                continue;
            }
            const std::string code = line.substr(0, line.find("//"));
            if (line.find("// own time") != std::string::npos) marked = n;
            if (std::regex_search(code, timed) && n - marked > 2)
                out.push_back(e.path().filename().string() + ":" + std::to_string(n));
        }
    }
    return out;
}

TEST(DriverWaits, EveryWaitForTheScreenGoesThroughTheOneWait) {
    const fs::path driver = fs::path(VORN_TEST_DATA) / ".." / "driver";
    ASSERT_TRUE(fs::exists(driver / "front_end.cpp"));
    std::string listing;
    for (const auto& l : timedLines(driver)) listing += l + "\n";
    EXPECT_EQ(listing, "");
}

TEST(DriverWaits, ATimedLineOutsideTheOneWaitIsFound) {
    const fs::path root = fs::temp_directory_path() / ("vorn-waits-" + std::to_string(::getpid()));
    struct Case {
        std::string text;
        std::vector<std::string> found;
    } cases[] = {
        {"void a() {\n    while (t.elapsed() < 300) QTest::qWait(5);\n}\n", {"x.cpp:2"}},
        {"void a() {\n    QTest::qWait(100);\n}\n", {"x.cpp:2"}},
        {"void a() {\n    QThread::msleep(2);\n    QApplication::processEvents(QEventLoop::AllEvents, "
         "20);\n}\n",
         {"x.cpp:2", "x.cpp:3"}},
        {"void a() {\n    QTest::qWait(20);  // own time: the scenario's wait\n}\n", {}},
        {"void a() {\n    // own time: the command's\n    while (t.elapsed() < 9)\n        QTest::qWait(1);\n"
         "    QTest::qWait(2);\n}\n",
         {"x.cpp:5"}},
        {"void a() {\n    QApplication::processEvents();\n    // QTest::qWait(5) is not code\n}\n", {}},
        {"    bool waitUntil(const F& done) {\n        if (t.elapsed() > 9) {\n            QTest::qWait(5);\n"
         "        }\n    }\n    void b() { QTest::qWait(1); }\n",
         {"x.cpp:6"}},
    };
    for (const auto& c : cases) {
        fs::remove_all(root);
        fs::create_directories(root);
        std::ofstream(root / "x.cpp") << c.text;
        EXPECT_EQ(timedLines(root), c.found) << c.text;
    }
    fs::remove_all(root);
}

}  // namespace
