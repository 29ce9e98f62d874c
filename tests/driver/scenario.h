// Plays a user's session from a scenario file on the real program, headless.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace drive {

struct Options {
    std::string appDir;      // an existing application folder; empty: a fresh one per scenario
    bool keep = false;       // leave the folders made and print where they are
    bool gui = false;        // played on the Qt front end (runAllOnFrontEnd sets it)
    bool realPrint = false;  // print jobs go through the program's print path, not only kept
    std::string server;      // the test server's state folder: each installation's database is an
                             // empty one of its own there, which the program's first start fills
};

// Runs one scenario file and writes its result (and, on failure, the report) to `out`.
// True when it passed.
bool runScenario(const std::string& file, const Options& options, std::ostream& out);

// Runs every file, then the line "N passed, M failed". Returns the exit status: 0 only when
// every scenario passed.
int runAll(const std::vector<std::string>& files, const Options& options, std::ostream& out);

// Loads the program's second library (its windows register by class name) from the folder of
// the running executable. False, with the reason in `error`, when it cannot.
bool loadLibraries(std::string& error);

// Starts the program on an application folder as a second copy would, on the window model,
// and writes "started" or "ended" and then the text of each message box it showed.
int secondStart(const std::string& appDir, std::ostream& out);

}  // namespace drive
