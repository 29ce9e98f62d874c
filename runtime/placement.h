// Outputs are written in the program's private folder and put in place by one rename over the
// old file. A set of files is put in place whole: after a kill the next start leaves either
// the old set or the new set under the names, and nothing staged behind.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rt::files {

// The program's private folder (mode 0700, ends in "/"): ".vorn11/" in the application
// folder when it is the user's own; when the application folder cannot be written, a folder of
// the user's own named after it in $XDG_STATE_HOME/vorn11/ (~/.local/state/vorn11/), where the
// next start finds its journals; else a folder made fresh for this process in the temporary
// folder (no journal is read from there); "" when none can be had.
std::string privateFolder();
// The folder that holds the private folders of application folders that cannot be written
// ($XDG_STATE_HOME/vorn11/, ends in "/"); "" when the user has no home.
std::string stateFolder();
// The name of that folder inside the application folder.
inline constexpr const char* kPrivateFolderName = ".vorn11";

// The application folder and its private folder are held open by the program while it holds
// the lock: a file in them is reached through the folder's descriptor, whatever is renamed
// above it. The path by which such a file is reached ("/proc/<pid>/fd/<n>/..."); any other
// path as it is.
std::string heldPath(const std::string& path);
// Who besides the person may write a folder of this mode and group ("所有用户都可以写入", "用户组
// …的成员都可以写入"); "" when nobody may. A group that holds the person alone counts as the
// person's.
std::string othersWhoMayWrite(unsigned mode, unsigned gid);
// The folder above `folder` that another account could rename or replace, and why: one of
// another account's, or one others may write unless it is sticky (as /tmp is); "" when every
// folder above it is root's or the person's and writable by no one else.
std::string unsafeFolderAbove(const std::string& folder);

// Holds an application folder for one program: refused() when another program holds it.
// The hold ends with the object (or with the process).
class ApplicationFolderLock {
public:
    // Holds the folder and its private folder open (see heldPath) while the lock is held.
    explicit ApplicationFolderLock(const std::string& appFolder);
    ~ApplicationFolderLock();
    ApplicationFolderLock(const ApplicationFolderLock&) = delete;
    ApplicationFolderLock& operator=(const ApplicationFolderLock&) = delete;
    bool refused() const { return refused_; }
    // The private folder's path and why it cannot be the program's (a file, a link, another
    // account's, open to others); "" when it can.
    const std::string& unsafe() const { return unsafe_; }
    // The system's reason the private folder cannot be made or written; "" when it can.
    const std::string& unwritable() const { return unwritable_; }
    // The folder or file at fault and why the lock cannot be held (the folder in the state
    // folder cannot be had, the lock cannot be made); "" when it is held or refused().
    const std::string& unusable() const { return unusable_; }

private:
    int fd_ = -1, appFd_ = -1, privateFd_ = -1;
    bool refused_ = false;
    std::string unsafe_, unwritable_, unusable_;
    std::string heldApp_;  // the folder held, once the lock is
};

// Finishes or undoes the placements a killed run left in the application folder's private
// folder (and in its folder under the state folder) and removes its staged files. Run at start, with the
// application folder held. A journal's entries are acted on only for the names its own placement makes.
void recoverPlacements(const std::string& appFolder);

// A fresh folder in the private folder (0700), removed with what it holds when dropped.
class StagingDir {
public:
    StagingDir();
    ~StagingDir();
    StagingDir(const StagingDir&) = delete;
    StagingDir& operator=(const StagingDir&) = delete;
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }  // ends in "/"
    std::string file(const std::string& name) const { return path_ + name; }
    const std::string& error() const { return error_; }
    // The message with the files of this folder named as the person knows them: in folder.
    std::string shownIn(std::string message, const std::string& folder) const;
    // A writer's failure on the file `name` of this folder, told for that file in folder: the
    // message so named when it names the file, else "无法写入文件：" and the file before it.
    std::string failureOf(const std::string& name, const std::string& folder,
                          const std::string& message) const;

private:
    std::string path_, error_;
};

// A new file (0600) in the private folder, its name starting with name (a long one: with its
// extension); the descriptor and its path, or -1.
int createStagedFile(const std::string& name, std::string& path);
// Creates a new file readable by the user alone, never through a link nor over a file; the
// descriptor, or -1.
int createPrivateFile(const std::string& path);
// Writes such a file whole, as it is (no placement); false with the system's reason.
bool writePrivateFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Copies a file of a folder others may write into a new file of the private folder: only a
// regular file of the person's own (or root's), never through a link, nor from a pipe or a
// device; false with the reason.
bool copyToPrivate(const std::string& source, const std::string& staged, std::string* error = nullptr);

struct JournalEntry;  // one file of a placement as its journal holds it
class FolderHandle;   // a folder opened once

// Staged files put in place of their targets as one set.
class Placement {
public:
    Placement() = default;
    ~Placement();  // keeps what was placed
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;

    // A file of the person's: new, it gets personFileMode(); a replaced file keeps its mode.
    void add(const std::string& staged, const std::string& target);
    // A file for the user alone (the database): new, 0600; a replaced file keeps its mode.
    void addPrivate(const std::string& staged, const std::string& target);
    // A file that gets this mode, new or replacing one (a backup: 0600).
    void add(const std::string& staged, const std::string& target, unsigned mode);
    bool empty() const { return entries_.empty(); }
    // Puts every staged file under its name: a target that is not a regular file (a folder, a
    // pipe, a device) is refused before anything is written; modes are set on the staged files'
    // descriptors; the record of the placing and the folders are synced. False with the reason:
    // every target as it was.
    bool place(std::string* error);
    // The placed files stay for good.
    void keep();
    // The placed files go and the old ones come back.
    void withdraw();

    // Tests: called at each step of place(), keep() and withdraw() with its number and the
    // first target.
    static std::function<void(int step, const std::string& target)>& stepHook();

private:
    struct Entry {
        std::string staged, target, fresh, old;
        bool hadOld = false;
        bool userOnly = false;
        int mode = -1;                         // the mode it gets, -1 until known
        std::string made;                      // the new file's identity once staged
        std::shared_ptr<FolderHandle> folder;  // the target's folder, opened once by place()
    };
    bool writeJournal(const char* state, std::string* error);
    std::vector<JournalEntry> journalEntries() const;
    std::vector<std::shared_ptr<FolderHandle>> folders() const;
    void step();
    void forget();
    void syncTargets() const;

    std::vector<Entry> entries_;
    std::string journal_;
    bool placed_ = false;
    bool inPrivate_ = false;  // new files in the private folder: renamed, nothing recorded
    int step_ = 0;
};

// Why no file can be put in place under the name: a folder, a named pipe, a socket or a device
// stands there ("" when nothing does, or a regular file or a link). Looks without opening it.
std::string refusedTarget(const std::string& path);

// Whether a new file can be made in the folder (an empty one is made and removed); false with
// the system's reason.
bool folderTakesFiles(const std::string& folder, std::string* error = nullptr);

// One staged file put in place for good (a file for the user alone when userOnly).
bool placeFile(const std::string& staged, const std::string& target, std::string* error = nullptr,
               bool userOnly = false);

// The mode a new file of the person's gets: 0666 less the umask.
unsigned personFileMode();

}  // namespace rt::files
