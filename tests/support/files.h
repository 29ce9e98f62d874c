// File helpers of the tests: temporary folders, whole files, zip archives as given and as
// `unzip` reads them, GBK lines, a command's output, and the rows of a query as text.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorn::test {

// A fresh temporary folder (ends in "/"), removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A small file system of its own (tmpfs) on a fresh folder, as a USB stick: fill() leaves no
// room on it. Where no file system can be mounted, mounted() is false and why() says so.
class SmallDisk {
public:
    SmallDisk();
    // Mounted on the folder `on` (mode 0700), which it hides while it is there.
    explicit SmallDisk(const std::string& on);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& path() const { return path_; }  // ends in "/"
    // Fills what room is left with files of its own but `room` bytes (a write larger than
    // that is cut short, as a nearly full stick cuts it).
    void fill(std::size_t room = 0);

private:
    TempDir dir_;
    std::string path_;
    bool mounted_ = false;
    std::string why_;
};

// The umask for the object's life.
class Umask {
public:
    explicit Umask(unsigned mask);
    ~Umask();
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    unsigned saved_;
};

// A file's permission bits, -1 when it is missing.
int modeOf(const std::string& path);
// What follows a zip archive's end-of-central-directory record: "" when that record is the
// file's last bytes, else a description.
std::string afterZipEnd(const std::string& path);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);
// The names of the entries of a folder, sorted.
std::vector<std::string> filesIn(const std::string& folder);
// Writes a zip archive holding the members (stored name, bytes) as given, unsafe names included.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members);
// What `unzip -Z1` lists: the member names in stored order.
std::vector<std::string> unzipNames(const std::string& zip);
// A member's bytes as `unzip -p` gives them.
std::string unzipMember(const std::string& zip, const std::string& member);
// The lines in GBK, each ended by CRLF.
std::string gbkLines(const std::vector<std::string>& lines);
// GBK bytes as UTF-8.
std::string utf8(const std::string& gbk);
// What a shell command writes to its standard output.
std::string commandOutput(const std::string& cmd);
// Whether python3 can import the module, and the output of a python3 script run with the
// arguments ("" when python3 is missing).
bool havePython(const std::string& module);
std::string python(const std::string& script, const std::vector<std::string>& args);
// Runs what in a child process (as the user uid when not 0, with no other group) and gives its
// answer, or "hangs" when it has not answered within limitMs (the child is killed then).
std::string inChild(const std::function<std::string()>& what, int limitMs, unsigned uid = 0);
// A user id of no account of this machine, for a second account made by a test run as root.
inline constexpr unsigned kOtherUid = 54321;
// As that account, renames `folder` to `aside` and makes its own folder, open to all, under the
// name (what another user may do below a folder open to all); "" when done, else what failed.
std::string renameAsideAsOther(const std::string& folder, const std::string& aside);

// Every C++ source and header under `root` (hidden and build folders left out) in turn: its path
// from `root` and its text.
void forEachSource(const std::string& root,
                   const std::function<void(const std::string& path, const std::string& text)>& each);

// The rows of a query on the shared connection as tab-joined lines, nulls as "<null>"; a failed
// query fails the test.
std::vector<std::string> queryRows(const std::string& sql);

}  // namespace vorn::test
