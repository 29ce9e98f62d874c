// Zip and ARJ archives: packing members under their bare names, unpacking flat into a folder.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/files.h"
#include "runtime/formats/result.h"

namespace rt::files {
class Placement;
class StagingDir;
}  // namespace rt::files

namespace rt::formats {

// Packs the files into a zip archive, each stored under its bare file name, in the given
// order. An archive name without extension gets ".zip". An existing archive of that name is
// replaced as a whole (written beside it under a temporary name, then renamed).
Result pack(const std::string& archivePath, const std::vector<std::string>& memberFiles);

// Packs the files into an ARJ archive by running the `arj` program (no shell); paths are
// left out of the member names. An existing archive is replaced as a whole.
Result packArj(const std::string& archivePath, const std::vector<std::string>& memberFiles);

// A package made of files staged in `staging`: the staged members, each with its target, are
// zipped into the staged package, then members and package are put in place as one set through
// `placement`. False with the reason in `why`, staged paths named as in `shownIn`.
bool packAndPlace(const rt::files::StagingDir& staging,
                  const std::vector<std::pair<std::string, std::string>>& members, const std::string& package,
                  const std::string& target, const std::string& shownIn, rt::files::Placement& placement,
                  std::string& why);

// Extracts every member of a zip or ARJ archive without its folder part into targetFolder,
// replacing files of the same name. A member with an absolute name or ".." is refused and
// then nothing is written. Members are first extracted to a staging folder inside the
// target, so a damaged archive leaves the target as it was. Non-ASCII member names stored
// without the UTF-8 flag are read as GBK.
Result unpack(const std::string& archivePath, const std::string& targetFolder);

// How a choice of members is taken out of an archive.
struct UnpackOptions {
    // A member whose unpacked size passes this is refused before anything of it is written.
    long long maxMemberBytes = 1024LL * 1024 * 1024;
    // Hears the bytes written of the member being unpacked, and its size (0 when not known).
    std::function<void(const std::string& member, long long done, long long size)> progress;
};

// Extracts only the members whose bare names equal one of `names` (letter case ignored),
// without their folder part, into targetFolder; every other entry is left in the archive
// unread. A name held twice (in any folders), a member larger than the limit, or any member
// with an absolute name or ".." refuses the archive, and then nothing is written.
Result unpackNamed(const std::string& archivePath, const std::string& targetFolder,
                   const std::vector<std::string>& names, const UnpackOptions& options = {});

struct Member {
    std::string name;  // as stored, UTF-8, with its folder part
    long long size = 0;
    bool directory = false;
};

// A package opened once by the file layer (no link followed, no waiting on a pipe, a regular
// file); its members are listed and taken from that one descriptor, never by its name again.
class Package {
public:
    explicit Package(std::string path);
    bool ok() const { return fd_.valid(); }
    // Why it cannot be read as a package (missing, no regular file), naming it.
    const std::string& error() const { return error_; }
    int fd() const { return fd_.get(); }
    // As listMembers, findMember and unpackNamed below.
    std::vector<Member> members(std::string* error = nullptr) const;
    std::string findMember(const std::string& name, std::string* error = nullptr) const;
    Result unpackNamed(const std::string& targetFolder, const std::vector<std::string>& names,
                       const UnpackOptions& options = {}) const;

private:
    std::string path_, error_;
    files::FileHandle fd_;
};

// The members of an archive in stored order; empty with *error set on failure.
std::vector<Member> listMembers(const std::string& archivePath, std::string* error = nullptr);

// The stored name of the member whose bare name equals name without regard to case
// (ASCII letters); empty when none.
std::string findMember(const std::string& archivePath, const std::string& name);

// True when the file starts with the ARJ header signature.
bool isArj(const std::string& archivePath);

// The bare name of a member name ("a/b\\c.txt" gives "c.txt").
std::string bareName(const std::string& memberName);
// True when the member name is absolute, has a drive letter, or has a ".." component.
bool unsafeMemberName(const std::string& memberName);

}  // namespace rt::formats
