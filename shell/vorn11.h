// The application object: creates the program-wide objects, connects the shared connection
// from section "profile vorn11" of vorn11.ini, records the application folder and opens the
// login window.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace rt::files {
class ApplicationFolderLock;
}

namespace shell {

class vorn11 {
public:
    // Create: the application's name and the program-wide objects.
    vorn11();
    // Destroy: the program-wide objects go back to their initial state.
    ~vorn11();
    vorn11(const vorn11&) = delete;
    vorn11& operator=(const vorn11&) = delete;

    // Start: true when the login window has taken over, false when start-up ended
    // (a refused start or a failed connection, each after its message).
    bool open();

    // The folder the program was started from; nullopt when it cannot be read.
    // Replaceable for tests.
    std::function<std::optional<std::string>()> currentDirectory;

    // The current directory of the process, nullopt when it cannot be read.
    static std::optional<std::string> processDirectory();
    // The application folder made from a starting folder: trimmed, ending in exactly one "/".
    static std::string applicationFolder(const std::string& startFolder);

private:
    std::unique_ptr<rt::files::ApplicationFolderLock> folderLock_;  // one program per folder
};

}  // namespace shell

// The entry the starter calls: create, start, run until the last window closes, destroy.
// "--init-db" creates vorn11.db in the current folder when it is missing, and ends.
extern "C" int vorn11_run(int argc, char** argv);
