// vorn11_drive [--gui] [--real-print] [--app DIR] [--server STATE] [--keep] SCENARIO.yaml...
#include <sys/stat.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tests/driver/front_end.h"
#include "tests/driver/scenario.h"
#include "tests/driver/server_db.h"

// Exit codes: 2 for a wrong command line or libraries that do not load, 77 when the test server is
// not there, otherwise what the run of the scenarios returns. An option that takes a value but
// stands last on the line fails its own test and falls through to the '-' branch, so a closing
// "--app" is reported as an unknown option.
int main(int argc, char** argv) {
    // The person's session makes files under the usual umask.
    ::umask(022);
    drive::Options options;
    std::vector<std::string> files;
    bool gui = false;
    std::string second;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0) {
            options.keep = true;
        } else if (std::strcmp(argv[i], "--gui") == 0) {
            gui = true;
        } else if (std::strcmp(argv[i], "--real-print") == 0) {
            options.realPrint = true;
        } else if (std::strcmp(argv[i], "--second-start") == 0 && i + 1 < argc) {
            second = argv[++i];
        } else if (std::strcmp(argv[i], "--server") == 0 && i + 1 < argc) {
            options.server = argv[++i];
        } else if (std::strcmp(argv[i], "--app") == 0 && i + 1 < argc) {
            options.appDir = argv[++i];
        } else if (argv[i][0] == '-') {
            std::cerr << "unknown option " << argv[i] << "\n";
            // Scenario files read before the bad option are forgotten too, so the empty-list test
            // below prints the usage and ends with 2 instead of playing half a command line.
            files.clear();
            break;
        } else {
            files.push_back(argv[i]);
        }
    }
    // This mode is how a second_start step runs the driver again as a child process. It is handled
    // before the test for scenario files because it is given none.
    if (!second.empty()) {
        std::string error;
        if (!drive::loadLibraries(error)) {
            std::cerr << "vorn11_drive: " << error << "\n";
            return 2;
        }
        return drive::secondStart(second, std::cout);
    }
    if (files.empty()) {
        std::cerr << "usage: vorn11_drive [--gui] [--real-print] [--app DIR] [--server STATE] [--keep] "
                     "SCENARIO.yaml...\n";
        return 2;
    }
    // No test server running: nothing to play there (the test reports it skipped).
    if (!options.server.empty() && !drive::ServerDatabases::available(options.server)) {
        std::cout << "skipped: no test server in " << options.server << "\n";
        return 77;
    }
    std::string error;
    if (!drive::loadLibraries(error)) {
        std::cerr << "vorn11_drive: " << error << "\n";
        return 2;
    }
    // The print path renders through Qt also when the windows are models.
    if (options.realPrint) drive::makeFrontEndApplication();
    return gui ? drive::runAllOnFrontEnd(files, options, std::cout)
               : drive::runAll(files, options, std::cout);
}
