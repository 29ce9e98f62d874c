/*
 * Checks packing, listing and unpacking of ZIP and ARJ archives through rt::formats, with
 * libarchive, unzip, Python and the arj program as the other side. Tests build an archive in a
 * temporary folder, unpack it whole or by named members and compare what lies on disk afterwards;
 * a refusal must leave existing files as they were. The helpers make a valid archive first and
 * then alter chosen bytes, refitting checksums where needed, so that a test meets just the fault
 * it is about. The ARJ tests need arj on the PATH.
 */
#include "runtime/formats/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "tests/runtime/formats/formats_fixture.h"

namespace fs = std::filesystem;
using namespace rt::formats;

using fmtest::readFile;
using fmtest::run;
using fmtest::TempFolder;

namespace {

// Makes the missing folders first, then replaces the file in binary mode, so line ends and zero
// bytes arrive as given.
void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A zip whose members carry the given raw names, made directly with libarchive (with its
// writer options and passphrase, when given).
void makeZip(const fs::path& zip, const std::vector<std::pair<std::string, std::string>>& members,
             bool sized = true, const char* options = nullptr, const char* passphrase = nullptr) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // Options and passphrase apply to the format chosen above and have to be set before the first
    // header is written.
    if (options) ASSERT_EQ(archive_write_set_options(a, options), ARCHIVE_OK) << archive_error_string(a);
    if (passphrase) ASSERT_EQ(archive_write_set_passphrase(a, passphrase), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(a, zip.c_str()), ARCHIVE_OK);
    for (const auto& [name, data] : members) {
        archive_entry* e = archive_entry_new();
        // Names go in as they are, "../x.txt" and "c:\x.txt" included; the refusal tests depend on
        // that.
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // Without a size, the local header can't tell it and the lengths follow the data, so a
        // reader going front to back learns the size only by unpacking.
        if (sized) archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
        archive_write_header(a, e);
        archive_write_data(a, data.data(), data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// Folders are listed too, in spite of the name: a tree holding in/ok.txt gives "in" and
// "in/ok.txt". A missing root throws, so a caller that gets an empty set knows the folder exists.
std::set<std::string> allFiles(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.insert(fs::relative(e.path(), root).string());
    return out;
}

// A linear congruential generator with a fixed seed: the same n gives the same bytes, so a test
// can call it again to get the expected content. The output compresses poorly, which keeps
// archives large enough to cut or split. The arithmetic is unsigned, so its wrap-around is well
// defined.
std::string binary(size_t n) {
    std::string s(n, '\0');
    unsigned x = 12345;
    for (auto& c : s) {
        x = x * 1103515245 + 12345;
        // The byte comes from bits 16 to 23, since the low bits of such a generator repeat after
        // short periods.
        c = static_cast<char>(x >> 16);
    }
    return s;
}

// Asks for vorn.txt and CGWCR.txt, at most 200 bytes each: refused with `refusal` and nothing
// written, or exactly the members taken, each heard as it was written.
void expectNamedUnpack(const fs::path& archive,
                       const std::vector<std::pair<std::string, std::string>>& members, const char* refusal) {
    // The folder isn't created here: a successful unpack must make it, and a refused one may leave
    // it missing or empty.
    const fs::path out = archive.parent_path() / "out";
    UnpackOptions o;
    // Callers use 300-byte entries to go over this limit and one-byte members to stay under it.
    o.maxMemberBytes = 200;
    std::vector<std::string> heard;
    // Each report is kept as name and bytes done, so "VORN.txt:1" proves that this one-byte member
    // was reported as complete.
    o.progress = [&](const std::string& m, long long done, long long) {
        heard.push_back(m + ":" + std::to_string(done));
    };
    // The case of the names asked for differs from that in the archives on purpose, so matching
    // has to disregard it.
    auto r = unpackNamed(archive.string(), out.string(), {"vorn.txt", "CGWCR.txt"}, o);
    if (refusal) {
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(refusal), std::string::npos) << r.error;
        EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out));
        return;
    }
    ASSERT_TRUE(r.ok) << r.error;
    std::set<std::string> want;
    // Works out the expected files from the input: the folder is dropped and the archive's own
    // case kept, so "a/VORN.txt" is expected as "VORN.txt".
    for (const auto& [name, data] : members) {
        const std::string bare = bareName(name);
        std::string low = bare;
        // The cast matters because tolower is undefined for negative values, which bytes above
        // 0x7F give where char is signed.
        for (auto& ch : low) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (low == "vorn.txt" || low == "cgwcr.txt") want.insert(bare);
    }
    EXPECT_EQ(allFiles(out), want);
    for (const auto& m : want) {
        // Holds only for callers whose wanted members are one byte long; longer ones need other
        // checks here.
        EXPECT_EQ(readFile(out / m).size(), 1u);
        EXPECT_NE(std::find(heard.begin(), heard.end(), m + ":1"), heard.end());
    }
}

// An ARJ archive made by the arj program from the members (names may carry a folder).
void makeArj(const fs::path& arj, const std::vector<std::pair<std::string, std::string>>& members) {
    // arj packs files from disk, so the members are laid out in a folder beside the archive first.
    // It is removed at the end, or it would show up when a test lists the temporary folder.
    const fs::path src = arj.parent_path() / (arj.filename().string() + ".src");
    std::string names;
    for (const auto& [name, data] : members) {
        writeFile(src / name, data);
        // Single quotes keep the shell from splitting the name, so a member name can't contain one
        // itself.
        names += " '" + name + "'";
    }
    // The cd makes arj store names relative to the source folder. It also means that a relative
    // archive path would be taken from there, so callers pass full paths.
    const std::string cmd =
        "cd '" + src.string() + "' && arj a -y -i '" + arj.string() + "'" + names + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    fs::remove_all(src);
}

// Makes the header of an ARJ entry say it unpacks to `size` bytes, its checksum fitted.
void claimArjSize(const fs::path& arj, const std::string& member, std::uint32_t size) {
    std::string d = readFile(arj);
    // The terminating zero is part of the search, so a longer name that merely begins with the
    // member's isn't matched.
    const size_t i = d.find(member + '\0');
    ASSERT_NE(i, std::string::npos);
    // An ARJ header starts with the bytes 60 EA and stands before its name, so the nearest mark
    // backwards from the name is taken as this entry's.
    const size_t h = d.rfind("\x60\xea", i);
    // The two bytes after the mark give the length of the basic header, low byte first; the header
    // itself begins at h + 4.
    const unsigned n = static_cast<unsigned char>(d[h + 2]) | static_cast<unsigned char>(d[h + 3]) << 8;
    // The unpacked size is a 32-bit number at offset 16 of the header, low byte first: 3000000000
    // is B2D05E00 in hex and is written as 00 5E D0 B2.
    for (int b = 0; b < 4; ++b) d[h + 4 + 16 + b] = static_cast<char>(size >> (8 * b));
    // The checksum covers the n header bytes without mark and length, and is stored right behind
    // them. Unless it fits, a reader would refuse the header as damaged and never come to judge
    // the size.
    const auto crc = static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const unsigned char*>(d.data() + h + 4), static_cast<unsigned>(n)));
    for (int b = 0; b < 4; ++b) d[h + 4 + n + b] = static_cast<char>(crc >> (8 * b));
    std::ofstream(arj, std::ios::binary | std::ios::trunc) << d;
}

// Flips the lowest bit of the byte at `at` bytes into the first occurrence of `text` in the file.
void flipBit(const fs::path& file, const std::string& text, size_t at) {
    std::string d = readFile(file);
    const size_t i = d.find(text);
    ASSERT_NE(i, std::string::npos);
    // One bit changes and the length doesn't, so offsets elsewhere in the archive still hold.
    d[i + at] = static_cast<char>(d[i + at] ^ 1);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << d;
}

// Makes the zip's central record of `member` (and its local header, where that holds the CRC)
// give a CRC its data does not have.
void spoilZipCrc(const fs::path& zip, const std::string& member) {
    // Leaves the data alone and changes what the zip says about it, so the failure can come from
    // the comparison of checksums and not from unpacking.
    std::string d = readFile(zip);
    // Zip numbers are stored low byte first. The casts through unsigned char keep bytes above 0x7F
    // from being sign-extended into the result.
    auto u16 = [&](size_t i) {
        return unsigned(static_cast<unsigned char>(d[i])) | unsigned(static_cast<unsigned char>(d[i + 1]))
                                                                << 8;
    };
    auto u32 = [&](size_t i) { return std::uint32_t(u16(i)) | std::uint32_t(u16(i + 2)) << 16; };
    for (size_t c = d.find("PK\x01\x02"); c != std::string::npos; c = d.find("PK\x01\x02", c + 4)) {
        // In a central record the name starts at offset 46 and its length is at 28. Both are
        // compared, so neither a longer name with the same beginning nor a chance signature inside
        // the data is taken.
        if (d.compare(c + 46, member.size(), member) != 0 || u16(c + 28) != member.size()) continue;
        // XOR with a value other than zero is certain to change the byte.
        d[c + 16] = static_cast<char>(d[c + 16] ^ 0x5A);
        // Offset 42 of the central record holds the position of the member's local header.
        const size_t local = u32(c + 42);
        // The local header has its CRC at offset 14, or zero when the CRC follows the data. A zero
        // stays; otherwise the false value is copied, so that the two headers agree and contradict
        // the data alone.
        if (u32(local + 14) != 0) d.replace(local + 14, 4, d, c + 16, 4);
        std::ofstream(zip, std::ios::binary | std::ios::trunc) << d;
        return;
    }
    FAIL() << "no central record of " << member;
}

// The bytes of the files under a folder, now.
long long folderBytes(const fs::path& root) {
    // The watcher thread calls this while files come and go. The error-code forms are used because
    // an exception leaving that thread would end the whole program.
    long long n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code e2;
        if (it->is_regular_file(e2)) n += static_cast<long long>(it->file_size(e2));
    }
    return n;
}

}  // namespace

TEST(Archive, PackListsBareNamesInOrderAndUnpacksByteForByte) {
    TempFolder t;
    // The order is deliberately not alphabetical, so the listing below shows that the order of the
    // input is kept. A large and an empty file cover both ends of the sizes.
    std::vector<std::pair<std::string, std::string>> files = {
        {"sub/zz.txt", "第一行\r\n"}, {"other/a.dat", binary(200000)}, {"m.txt", ""}};
    std::vector<std::string> paths;
    for (const auto& [n, d] : files) {
        writeFile(t.path / "src" / n, d);
        paths.push_back((t.path / "src" / n).string());
    }
    // No extension: ".zip" is added.
    auto r = pack((t.path / "pkg").string(), paths);
    ASSERT_TRUE(r.ok) << r.error;
    fs::path zip = t.path / "pkg.zip";
    ASSERT_TRUE(fs::exists(zip));

    std::string listing = run("unzip -Z1 '" + zip.string() + "'");
    EXPECT_EQ(listing, "zz.txt\na.dat\nm.txt\n");

    std::string err;
    auto members = listMembers(zip.string(), &err);
    ASSERT_EQ(members.size(), 3u) << err;
    EXPECT_EQ(members[1].name, "a.dat");
    EXPECT_EQ(members[1].size, 200000);
    // The match disregards case, and the name comes back as stored in the archive; an empty string
    // means no match.
    EXPECT_EQ(findMember(zip.string(), "ZZ.TXT"), "zz.txt");
    EXPECT_EQ(findMember(zip.string(), "missing.txt"), "");

    fs::path out = t.path / "out";
    // The former file has 26 bytes and the new one 11, so writing over it without cutting it off
    // would leave a tail that the comparison catches.
    writeFile(out / "zz.txt", "old content that is longer");
    r = unpack(zip.string(), out.string());
    ASSERT_TRUE(r.ok) << r.error;
    for (const auto& [n, d] : files) EXPECT_EQ(readFile(out / fs::path(n).filename()), d) << n;
    EXPECT_EQ(allFiles(out), (std::set<std::string>{"zz.txt", "a.dat", "m.txt"}));

    // unzip agrees on the content.
    EXPECT_EQ(run("unzip -p '" + zip.string() + "' a.dat"), files[1].second);
    // Nothing follows the end record.
    EXPECT_EQ(vorn::test::afterZipEnd(zip.string()), "");
}

TEST(Archive, PackReplacesExistingArchiveAsAWhole) {
    TempFolder t;
    writeFile(t.path / "a.txt", "A");
    writeFile(t.path / "b.txt", "B");
    fs::path zip = t.path / "p.zip";
    ASSERT_TRUE(pack(zip.string(), {(t.path / "a.txt").string()}).ok);
    ASSERT_TRUE(pack(zip.string(), {(t.path / "b.txt").string()}).ok);
    EXPECT_EQ(vorn::test::afterZipEnd(zip.string()), "");
    auto m = listMembers(zip.string());
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].name, "b.txt");
    // A missing member fails before the archive is touched.
    auto r = pack(zip.string(), {(t.path / "nope.txt").string()});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("nope.txt"), std::string::npos);
    EXPECT_EQ(listMembers(zip.string()).size(), 1u);
    // Neither the successful packs nor the failed one may leave a temporary file beside the
    // archive.
    EXPECT_EQ(allFiles(t.path), (std::set<std::string>{"a.txt", "b.txt", "p.zip"}));
}

TEST(Archive, ChineseMemberNamesRoundTripAsGbk) {
    TempFolder t;
    writeFile(t.path / "src" / "成果.txt", "x");
    fs::path zip = t.path / "c.zip";
    ASSERT_TRUE(pack(zip.string(), {(t.path / "src" / "成果.txt").string()}).ok);
    // Stored in GBK bytes (成果 = b3c9 b9fb).
    EXPECT_NE(readFile(zip).find("\xb3\xc9\xb9\xfb.txt"), std::string::npos);
    auto r = unpack(zip.string(), (t.path / "out").string());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(readFile(t.path / "out" / "成果.txt"), "x");

    // A zip that flags its names as UTF-8 (as Python's zipfile writes them) is read as UTF-8.
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
    fs::path u = t.path / "u.zip";
    std::string cmd =
        "/usr/bin/python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); "
        "z.writestr('目录/成果表.txt','abc'); z.close()\" '" +
        u.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The look-up goes by the bare name but returns the stored one, folder included; unpacking
    // then drops that folder.
    EXPECT_EQ(findMember(u.string(), "成果表.txt"), "目录/成果表.txt");
    r = unpack(u.string(), (t.path / "out").string());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(readFile(t.path / "out" / "成果表.txt"), "abc");
}

TEST(Archive, UnsafeOrDamagedArchivesAreRefusedAndWriteNothing) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> members;
        bool truncate;
    };
    // Where ok.txt comes ahead of the bad member, an unpacker that wrote while reading would have
    // replaced the former ok.txt before it met the bad name.
    const Case cases[] = {
        {"parent member", {{"ok.txt", "1"}, {"../x.txt", "evil"}}, false},
        {"deep parent member", {{"a/../../x.txt", "evil"}}, false},
        {"absolute member", {{"ok.txt", "1"}, {"/tmp/fmt-abs-x.txt", "evil"}}, false},
        {"backslash parent", {{"..\\x.txt", "evil"}}, false},
        {"drive letter", {{"c:\\x.txt", "evil"}}, false},
        {"truncated", {{"ok.txt", binary(50000)}, {"x.txt", binary(50000)}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder t;
        fs::path zip = t.path / "bad.zip";
        makeZip(zip, c.members);
        // A zip keeps its directory at the end, so cutting off the last third removes it along
        // with part of the data.
        if (c.truncate) fs::resize_file(zip, fs::file_size(zip) * 2 / 3);
        // Two levels deep, so that "../x.txt" would land in out, still inside the temporary
        // folder, where the listing below would show it.
        fs::path out = t.path / "out" / "in";
        fs::create_directories(out);
        writeFile(out / "ok.txt", "former");
        auto r = unpack(zip.string(), out.string());
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(readFile(out / "ok.txt"), "former");
        EXPECT_EQ(allFiles(t.path / "out"), (std::set<std::string>{"in", "in/ok.txt"}));
        EXPECT_EQ(allFiles(t.path), (std::set<std::string>{"bad.zip", "out", "out/in", "out/in/ok.txt"}));
        EXPECT_FALSE(fs::exists("/tmp/fmt-abs-x.txt"));
    }
}

TEST(Archive, NamedUnpackTakesOnlyTheMembersAndRefusesWhatItCannotTake) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> members;
        // When false, the size isn't in the local header, so the limit must also hold while the
        // data is being unpacked.
        bool sized;
        const char* refusal;  // nullptr: unpacked
    };
    const std::string big(300, 'x');
    const Case cases[] = {
        {"members in folders, others left",
         {{"a/VORN.txt", "v"}, {"readme.txt", big}, {"b/cgwcr.TXT", "p"}},
         true,
         nullptr},
        {"a member twice", {{"a/vorn.TXT", "1"}, {"b/VORN.txt", "2"}}, true, "两个名为“VORN.txt”的成员"},
        {"a member above the limit", {{"vorn.TXT", big}}, true, "超过了 200 字节 的上限"},
        {"a member above the limit, size not told", {{"vorn.TXT", big}}, false, "超过了 200 字节 的上限"},
        {"a large entry that is not a member", {{"vorn.TXT", "v"}, {"other.bin", big + big}}, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder t;
        fs::path zip = t.path / "p.zip";
        makeZip(zip, c.members, c.sized);
        expectNamedUnpack(zip, c.members, c.refusal);
    }
}

// An ARJ package gives arj only the members asked for: an entry that is no member is never
// unpacked, however large it says it is; a member too large, or held twice, refuses the archive.
TEST(Archive, NamedArjUnpackTakesOnlyTheMembers) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> members;
        const char* claimed;  // an entry whose header then says it unpacks to 3 GB
        const char* refusal;  // nullptr: unpacked
    };
    const Case cases[] = {
        {"members in folders, others left",
         {{"a/VORN.txt", "v"}, {"readme.txt", "r"}, {"b/cgwcr.TXT", "p"}},
         nullptr,
         nullptr},
        {"an entry that is no member says it is huge",
         {{"vorn.TXT", "v"}, {"filler.bin", "f"}},
         "filler.bin",
         nullptr},
        {"a member says it is huge",
         {{"vorn.TXT", "v"}},
         "vorn.TXT",
         "“vorn.TXT”解压后有 2862 MB，超过了 200 字节 的上限"},
        {"a member twice", {{"a/vorn.TXT", "1"}, {"b/VORN.txt", "2"}}, nullptr, "两个名为“VORN.txt”的成员"},
        {"a member above the limit",
         {{"vorn.TXT", std::string(300, 'x')}},
         nullptr,
         "超过了 200 字节 的上限"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder t;
        fs::path arj = t.path / "p.arj";
        makeArj(arj, c.members);
        // The claim is above the largest signed 32-bit number, so a reader using that type would
        // see a negative size and find it under the limit. The message rounds up: 3000000000 /
        // 1048576 is about 2861.02, shown as 2862 MB.
        if (c.claimed) claimArjSize(arj, c.claimed, 3000000000u);
        expectNamedUnpack(arj, c.members, c.refusal);
    }
}

// While a package with large entries beside its members unpacks, the folder it unpacks into
// never holds more than the members.
TEST(Archive, TheUnpackFolderHoldsOnlyTheMembersAtItsPeak) {
    TempFolder t;
    // 4 << 20 is 4194304 bytes. Zeros pack to almost nothing but are large once unpacked, so even
    // one such entry in the folder would stand out.
    const std::string zeros(4 << 20, '\0');
    const std::vector<std::pair<std::string, std::string>> members = {{"vorn.txt", "v\r\n"},
                                                                      {"z1.bin", zeros},
                                                                      {"z2.bin", zeros},
                                                                      {"cgwcr.txt", "p\r\n"},
                                                                      {"z3.bin", zeros}};
    makeArj(t.path / "p.arj", members);
    makeZip(t.path / "p.zip", members);
    for (const char* name : {"p.arj", "p.zip"}) {
        SCOPED_TRACE(name);
        const fs::path out = t.path / (std::string(name) + ".out");
        fs::create_directories(out);
        // Both values are shared between the threads and therefore atomic. Just the watcher stores
        // the peak, so reading it and storing the maximum needn't be a single step.
        std::atomic<bool> done{false};
        std::atomic<long long> peak{0};
        std::thread watch([&] {
            while (!done) {
                peak = std::max(peak.load(), folderBytes(out));
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        auto r = unpackNamed((t.path / name).string(), out.string(), {"vorn.txt", "cgwcr.txt"});
        // The watcher is stopped and joined before the first ASSERT that follows, because
        // returning with a thread still joinable would terminate the program.
        done = true;
        watch.join();
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(allFiles(out), (std::set<std::string>{"vorn.txt", "cgwcr.txt"}));
        // The two members come to 6 bytes in all. The bound of 65536 leaves room above that and is
        // still a sixty-fourth of one large entry.
        EXPECT_LT(peak.load(), 64 * 1024);
    }
}

// A member whose data fails its check, or that is encrypted, refuses the package, named with
// the reason, in every way of unpacking; nothing is written and the folder keeps what it held.
TEST(Archive, DamagedOrEncryptedMembersAreRefusedAndNamed) {
    // The date in this text is what flipBit searches for, so it must stay in step with the cases
    // below.
    const std::string vorn = "2024000007\tB02\t2024-03-01\r\n";
    const std::string other = binary(5000);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        // The text expected right after the quoted member name in the error; some cases give just
        // its beginning.
        const char* said;
    };
    // The damage goes to the first member. The second shows that a sound member isn't unpacked
    // either when its neighbour is refused.
    const std::vector<std::pair<std::string, std::string>> members = {{"vornB02.TXT", vorn},
                                                                      {"cgdwB02.TXT", other}};
    const Case cases[] = {
        {"a zip, one bit of a stored member flipped",
         [&](const fs::path& p) {
             // Stored without compression, so the date stands in the file as plain bytes and can
             // be found.
             makeZip(p, members, true, "zip:compression=store");
             // The byte at index 6 of "2024-03-01" is '3'; with its lowest bit flipped it reads
             // '2', still a plausible text that the CRC alone gives away.
             flipBit(p, "2024-03-01", 6);
         },
         "已损坏（CRC 校验不符"},
        {"a zip, one bit of a deflated member flipped",
         [&](const fs::path& p) {
             // The 400 bytes put in front make the packed data long enough for the position chosen
             // below to lie inside it.
             makeZip(p, {{"vornB02.TXT", binary(400) + vorn}, members[1]});
             // The first member's data follows its local header, name and extra field.
             const std::string d = readFile(p);
             const auto u16 = [&](size_t i) {
                 return size_t(static_cast<unsigned char>(d[i])) |
                        size_t(static_cast<unsigned char>(d[i + 1])) << 8;
             };
             // The local header is 30 bytes long, with the length of the name at 26 and of the
             // extra field at 28; their sum is where the data begins, and the bit lies 100 bytes
             // further on. Such damage can break the deflate stream or just the CRC, so the
             // expected text names no cause.
             flipBit(p, "PK\x03\x04", 30 + u16(26) + u16(28) + 100);
         },
         "已损坏"},
        {"a zip whose CRC field is wrong",
         [&](const fs::path& p) {
             makeZip(p, members);
             spoilZipCrc(p, "vornB02.TXT");
         },
         "已损坏（"},
        {"a zip with an encrypted member",
         [&](const fs::path& p) { makeZip(p, members, true, "zip:encryption=zipcrypt", "secret"); },
         "已加密"},
        {"an arj, one bit of a stored member flipped",
         [&](const fs::path& p) {
             const fs::path src = p.parent_path() / "src";
             writeFile(src / "vornB02.TXT", vorn);
             writeFile(src / "cgdwB02.TXT", other);
             // The switch -m0 stores without compression, which keeps the date findable. makeArj
             // doesn't pass it, so the command is built here.
             const std::string cmd = "cd '" + src.string() + "' && arj a -m0 -y -i '" + p.string() +
                                     "' vornB02.TXT cgdwB02.TXT >/dev/null 2>&1";
             ASSERT_EQ(std::system(cmd.c_str()), 0);
             fs::remove_all(src);
             flipBit(p, "2024-03-01", 6);
         },
         "已损坏（CRC 校验不符"},
        {"an arj with a member under a password",
         [&](const fs::path& p) {
             const fs::path src = p.parent_path() / "src";
             writeFile(src / "vornB02.TXT", vorn);
             // The text after -g is the password.
             const std::string cmd = "cd '" + src.string() + "' && arj a -gsecret -y -i '" + p.string() +
                                     "' vornB02.TXT >/dev/null 2>&1";
             ASSERT_EQ(std::system(cmd.c_str()), 0);
             fs::remove_all(src);
         },
         "已加密"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool named : {false, true}) {
            SCOPED_TRACE(named ? "named" : "whole");
            TempFolder t;
            // The kind of archive is read from the description, so a new ARJ case must have "arj"
            // in its text and a ZIP case must not.
            const fs::path archive =
                t.path / (std::string(c.what).find("arj") != std::string::npos ? "p.arj" : "p.zip");
            c.make(archive);
            const fs::path out = t.path / "out";
            writeFile(out / "vornB02.TXT", "former");
            // The name is asked for in lower case, while the error must give it as the archive has
            // it.
            auto r = named ? unpackNamed(archive.string(), out.string(), {"vornb02.txt"})
                           : unpack(archive.string(), out.string());
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find("成员“vornB02.TXT”" + std::string(c.said)), std::string::npos) << r.error;
            EXPECT_EQ(allFiles(out), (std::set<std::string>{"vornB02.TXT"}));
            EXPECT_EQ(readFile(out / "vornB02.TXT"), "former");
        }
    }
}

TEST(Archive, MissingArchiveFailsWithMessage) {
    TempFolder t;
    auto r = unpack((t.path / "none.zip").string(), t.path.string());
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("none.zip"), std::string::npos);
}

// What stands under the package's name and is no file is said for what it is, at once; the
// package is never opened.
TEST(Archive, APackageThatIsNoFileIsSaidForWhatItIs) {
    TempFolder t;
    const fs::path fifo = t.path / "p.arj", folder = t.path / "d.zip", missing = t.path / "none.zip";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    const std::pair<fs::path, std::string> cases[] = {
        {fifo, "压缩文件 " + fifo.string() + " 是一个命名管道（FIFO），不是普通文件"},
        {folder, "压缩文件 " + folder.string() + " 是一个文件夹，不是文件"},
        {missing, "找不到压缩文件：" + missing.string()},
    };
    // Opening a pipe for reading waits until someone writes to it, so a call that opened the
    // package before looking at its kind would hang on the first case.
    for (const auto& [path, said] : cases) {
        SCOPED_TRACE(path.filename().string());
        EXPECT_EQ(unpack(path.string(), (t.path / "out").string()).error, said);
        EXPECT_EQ(unpackNamed(path.string(), (t.path / "out").string(), {"a.txt"}).error, said);
        std::string error;
        EXPECT_TRUE(listMembers(path.string(), &error).empty());
        EXPECT_EQ(error, said);
    }
    // The refusal comes before any output is prepared, so not even the target folder is made.
    EXPECT_FALSE(fs::exists(t.path / "out"));
}

// Each volume of an archive split by arj holds part of a member or leads on to the next volume:
// none is a package, whether every member is asked for or only one that it holds whole.
TEST(Archive, AVolumeOfASplitArjIsRefusedAndWritesNothing) {
    TempFolder t;
    const fs::path src = t.path / "src";
    // The small members lie whole on either side of big.bin, whose 30000 bytes, stored
    // uncompressed in volumes of 10K, spread over several. Asking for a.txt and z.txt alone must
    // still fail because of big.bin.
    writeFile(src / "a.txt", "whole");
    writeFile(src / "big.bin", binary(30000));
    writeFile(src / "z.txt", "whole too");
    const std::string cmd = "cd '" + src.string() + "' && arj a -m0 -v10K -y -i '" +
                            (t.path / "t.arj").string() + "' a.txt big.bin z.txt >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    fs::remove_all(src);
    // A volume that ends just after a whole member: the main header says the archive goes on.
    makeArj(t.path / "one.arj", {{"a.txt", "whole"}});
    std::string one = readFile(t.path / "one.arj");
    // The main header stands at the very start of the file, so its length is in bytes 2 and 3 and
    // its fields begin at byte 4.
    const unsigned n = static_cast<unsigned char>(one[2]) | static_cast<unsigned char>(one[3]) << 8;
    // Offset 4 in the header is the flags byte, and 0x04 is the bit for a volume that has a
    // successor.
    one[4 + 4] = static_cast<char>(one[4 + 4] | 0x04);
    // The checksum is fitted to the changed flag; otherwise the archive would be refused as
    // damaged and not as a volume.
    const auto crc =
        static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const unsigned char*>(one.data() + 4), n));
    for (int b = 0; b < 4; ++b) one[4 + n + b] = static_cast<char>(crc >> (8 * b));
    std::ofstream(t.path / "one.arj", std::ios::binary | std::ios::trunc) << one;

    const std::pair<const char*, const char*> cases[] = {
        {"t.arj", "成员“big.bin”分在几卷中"},
        {"t.a01", "成员“big.bin”分在几卷中"},
        {"t.a03", "成员“big.bin”分在几卷中"},
        {"one.arj", "是分卷压缩文件中的一卷"},
    };
    for (const auto& [volume, said] : cases) {
        SCOPED_TRACE(volume);
        ASSERT_TRUE(fs::exists(t.path / volume));
        for (const bool named : {false, true}) {
            SCOPED_TRACE(named ? "named" : "whole");
            const fs::path out = t.path / "out";
            // Starts each round with the former a.txt alone, so that leftovers of one case can't
            // pass for those of another.
            fs::remove_all(out);
            writeFile(out / "a.txt", "former");
            const std::string archive = (t.path / volume).string();
            auto r = named ? unpackNamed(archive, out.string(), {"a.txt", "z.txt"})
                           : unpack(archive, out.string());
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find(said), std::string::npos) << r.error;
            // Both reasons, a split member and a volume flag, must lead to the same conclusion in
            // the message.
            EXPECT_NE(r.error.find("不是完整的数据包"), std::string::npos) << r.error;
            EXPECT_EQ(allFiles(out), (std::set<std::string>{"a.txt"}));
            EXPECT_EQ(readFile(out / "a.txt"), "former");
        }
    }
}

TEST(Archive, ArjMadeByArjUnpacksHere) {
    TempFolder t;
    writeFile(t.path / "src" / "jgb.txt", "登记\r\n");
    writeFile(t.path / "src" / "B.DAT", binary(30000));
    writeFile(t.path / "src" / "\xd6\xd0.txt", "gbk name");  // 中 in GBK bytes
    std::string cmd = "cd '" + (t.path / "src").string() +
                      "' && arj a -y -i ../made.arj jgb.txt B.DAT '\xd6\xd0.txt' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    fs::path arj = t.path / "made.arj";
    EXPECT_TRUE(isArj(arj.string()));
    auto m = listMembers(arj.string());
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].name, "jgb.txt");
    // The name was packed as GBK bytes and is listed in UTF-8.
    EXPECT_EQ(m[2].name, "中.txt");
    EXPECT_EQ(findMember(arj.string(), "b.dat"), "B.DAT");

    auto r = unpack(arj.string(), (t.path / "out").string());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(readFile(t.path / "out" / "jgb.txt"), "登记\r\n");
    EXPECT_EQ(readFile(t.path / "out" / "B.DAT"), binary(30000));
    EXPECT_EQ(readFile(t.path / "out" / "中.txt"), "gbk name");
    EXPECT_EQ(allFiles(t.path / "out"), (std::set<std::string>{"jgb.txt", "B.DAT", "中.txt"}));

    // B.DAT is by far the largest member, so half the length falls inside it. jgb.txt ahead of it
    // is still whole and yet must not be written.
    fs::resize_file(arj, fs::file_size(arj) / 2);
    r = unpack(arj.string(), (t.path / "out2").string());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(allFiles(t.path / "out2").empty());
}

TEST(Archive, PackArjRoundTrip) {
    TempFolder t;
    writeFile(t.path / "s" / "a.txt", "alpha");
    writeFile(t.path / "s2" / "成果.txt", "beta");
    fs::path arj = t.path / "jgb.arj";
    // What stands under the target name is no archive, so packArj has to replace it and can't
    // treat it as one to add to.
    writeFile(arj, "not an archive");
    auto r =
        packArj(arj.string(), {(t.path / "s" / "a.txt").string(), (t.path / "s2" / "成果.txt").string()});
    ASSERT_TRUE(r.ok) << r.error;
    // The arj program itself must be able to read the result, not just the code that wrote it.
    EXPECT_NE(run("arj l '" + arj.string() + "'").find("a.txt"), std::string::npos);
    auto m = listMembers(arj.string());
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].name, "a.txt");
    EXPECT_EQ(m[1].name, "成果.txt");
    r = unpack(arj.string(), (t.path / "o").string());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(readFile(t.path / "o" / "a.txt"), "alpha");
    EXPECT_EQ(readFile(t.path / "o" / "成果.txt"), "beta");
    // A failed pack leaves the former archive.
    std::string before = readFile(arj);
    EXPECT_FALSE(packArj(arj.string(), {(t.path / "s" / "gone.txt").string()}).ok);
    EXPECT_EQ(readFile(arj), before);
    // Nothing left over beside the archive.
    EXPECT_EQ(allFiles(t.path), (std::set<std::string>{"s", "s/a.txt", "s2", "s2/成果.txt", "jgb.arj", "o",
                                                       "o/a.txt", "o/成果.txt"}));
}

TEST(Archive, MemberNameRules) {
    struct Case {
        const char* name;
        bool unsafe;
        const char* bare;
    };
    // A part is unsafe when it is exactly "..", so "..a" and "b.." are ordinary names. Slash and
    // backslash both separate parts, but a colon doesn't: "C:x" is unsafe for its drive letter,
    // and bareName returns it whole. bareName therefore doesn't replace the check by
    // unsafeMemberName.
    const Case cases[] = {{"a/b/c.txt", false, "c.txt"}, {"x\\y.txt", false, "y.txt"},
                          {"..a/b..", false, "b.."},     {"a/../b", true, "b"},
                          {"/etc/x", true, "x"},         {"C:x", true, "C:x"}};
    for (const auto& c : cases) {
        EXPECT_EQ(unsafeMemberName(c.name), c.unsafe) << c.name;
        EXPECT_EQ(bareName(c.name), c.bare) << c.name;
    }
}
