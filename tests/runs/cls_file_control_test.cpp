// The text-file object on real files in a scratch folder: line ends, appends, deletes, errors.
#include "runs/cls_file_control.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "base/component_error.h"

namespace modemdiag {
namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch folder from mkdtemp and one clsFileControl object. The tests set
// the object's FilePath before every open.
class FileControlTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so after the call the pattern's buffer
        // holds the real folder name. The ASSERT stops the test if no folder could be made.
        std::string pattern = testing::TempDir() + "file_control_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // Tests chmod a file to 0 and a folder to 0555. Owner rights are added back first so that
        // remove_all can delete their contents. Errors are ignored so teardown itself never fails.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder_, ignored);
    }

    std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }
    void Put(const std::string& name, const std::string& bytes) const {
        // Binary mode writes the bytes exactly as given, with no line-end translation. An empty
        // string gives an empty file.
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
    }
    std::string Bytes(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Open, read-all and close all go through the object under test, so no file is left open for
    // the next call.
    std::string ReadThrough(const std::string& name) {
        files.FilePath = PathOf(name);
        files.OpenFileForRead();
        std::string text = files.ReadFile();
        files.CloseFile();
        return text;
    }
    // Returns the number of the ComponentError the statement throws, or 0 if it returns normally.
    // Exceptions of any other type pass through.
    int ErrorNumberOf(const std::function<void()>& statement) {
        try {
            statement();
        } catch (const ComponentError& error) {
            return error.number;
        }
        return 0;
    }

    std::string folder_;
    clsFileControl files;
};

TEST_F(FileControlTest, ReadsLinesEndedByCrLfOrALoneCr) {
    struct ReadCase {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // The reader ends every line with CR LF. A lone CR counts as a line end and becomes CR LF, and
    // an unended last line gains one. A lone LF is kept as an ordinary byte, so "a\nb\n" is one
    // line and gains a final CR LF. Bytes such as 0xE9 and NUL come back unchanged.
    const ReadCase cases[] = {
        {"Empty", "", ""},
        {"LastLineEnded", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"LastLineUnended", "a\r\nb", "a\r\nb\r\n"},
        {"LoneCr", "a\rb\r", "a\r\nb\r\n"},
        {"EmptyLinesKept", "\r\n\r\r\n", "\r\n\r\n\r\n"},
        {"LoneLfStaysInItsLine", "a\nb\n", "a\nb\n\r\n"},
        {"BytesNotReEncoded", std::string("caf\xE9\0z", 6), std::string("caf\xE9\0z\r\n", 8)},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Put overwrites in.txt, so each case reads only its own bytes.
        Put("in.txt", c.bytes);
        EXPECT_EQ(ReadThrough("in.txt"), c.text);
    }
}

// Two open, write and close rounds show that append first creates the missing file and then adds
// to it. WriteFile puts CR LF after each text.
TEST_F(FileControlTest, AppendCreatesAndThenKeepsTheContents) {
    files.FilePath = PathOf("log.txt");
    for (int round = 0; round < 2; ++round) {
        files.OpenFileForAppend();
        files.WriteFile("x");
        files.CloseFile();
    }
    EXPECT_EQ(Bytes("log.txt"), "x\r\nx\r\n");

    files.OpenFileForAppend();
    files.WriteFile("a\r\nb");  // line ends inside the text stay as they are
    // The write reaches the disk before CloseFile, so the bytes are checked while the file is
    // still open.
    EXPECT_EQ(Bytes("log.txt"), "x\r\nx\r\na\r\nb\r\n");  // on disk before the close
    files.CloseFile();
}

TEST_F(FileControlTest, ASecondOpenClosesTheFirstFile) {
    const auto open_handles = [] {
        // Counts this process's open descriptors by listing /proc/self/fd, which only exists on
        // Linux.
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    const auto before = open_handles();
    files.FilePath = PathOf("first.txt");
    files.OpenFileForAppend();
    files.FilePath = PathOf("second.txt");
    files.OpenFileForAppend();
    files.WriteFile("y");
    files.CloseFile();
    // The count matches the earlier one, so the second open released the first file's handle.
    // first.txt exists but is empty because nothing was written before the switch.
    EXPECT_EQ(open_handles(), before);
    EXPECT_EQ(Bytes("first.txt"), "");
    EXPECT_EQ(Bytes("second.txt"), "y\r\n");
}

TEST_F(FileControlTest, DeletesMatchingFilesOfOneFolderOnly) {
    for (const char* name : {"a.txt", "b.txt", ".hidden.txt", "keep.log", "a[1].txt", "a1.txt"}) {
        Put(name, "data");
    }
    fs::create_directory(PathOf("sub"));
    Put("sub/c.txt", "data");
    fs::create_directory(PathOf("folder.txt"));

    // The last path part is a pattern, but brackets in it are matched literally. Only a[1].txt
    // goes; a1.txt stays.
    files.DeleteFile(PathOf("a[1].txt"));  // brackets are part of the name, not a wildcard
    EXPECT_FALSE(fs::exists(PathOf("a[1].txt")));
    EXPECT_TRUE(fs::exists(PathOf("a1.txt")));

    // "?" matches exactly one character. So a.txt goes, while a1.txt, with two characters before
    // ".txt", stays.
    files.DeleteFile(PathOf("?.txt"));
    EXPECT_FALSE(fs::exists(PathOf("a.txt")));
    EXPECT_TRUE(fs::exists(PathOf("a1.txt")));

    // Unlike a shell glob, "*" also matches names that start with a dot. The folder folder.txt and
    // files inside sub are left alone.
    files.DeleteFile(PathOf("*.txt"));
    for (const char* gone : {"b.txt", ".hidden.txt", "a1.txt"}) {
        EXPECT_FALSE(fs::exists(PathOf(gone))) << gone;
    }
    for (const char* kept : {"keep.log", "sub/c.txt", "folder.txt"}) {
        EXPECT_TRUE(fs::exists(PathOf(kept))) << kept;
    }
    // A pattern that now matches nothing fails with kErrFileNotFound.
    EXPECT_EQ(ErrorNumberOf([&] { files.DeleteFile(PathOf("*.txt")); }), kErrFileNotFound);
    // DeleteFile takes its path as an argument, and FilePath stays empty through all the deletes.
    EXPECT_EQ(files.FilePath, "");
}

TEST_F(FileControlTest, FailuresCarryTheirNumbers) {
    Put("there.txt", "a\r\n");
    struct ErrorCase {
        const char* name;
        std::function<void()> statement;
        int number;
    };
    const auto open_read = [&](const std::string& path) {
        files.FilePath = path;
        files.OpenFileForRead();
    };
    const auto open_append = [&](const std::string& path) {
        files.FilePath = path;
        files.OpenFileForAppend();
    };
    // A missing file and a missing folder give different numbers. An empty path counts as a bad
    // file number. Reading and writing against the wrong open mode give kErrBadFileMode.
    const ErrorCase cases[] = {
        {"ReadMissingFile", [&] { open_read(PathOf("none.txt")); }, kErrFileNotFound},
        {"ReadInMissingFolder", [&] { open_read(PathOf("no/none.txt")); }, kErrPathNotFound},
        {"AppendInMissingFolder", [&] { open_append(PathOf("no/new.txt")); }, kErrPathNotFound},
        {"OpenWithoutPath", [&] { open_read(""); }, kErrBadFileNumber},
        {"OpenAFolder", [&] { open_read(folder_); }, kErrPathFileAccess},
        {"ReadWithNothingOpen", [&] { files.ReadFile(); }, kErrBadFileNumber},
        {"WriteWithNothingOpen", [&] { files.WriteFile("x"); }, kErrBadFileNumber},
        {"CloseWithNothingOpen", [&] { files.CloseFile(); }, kErrBadFileNumber},
        {"ReadWhatWasOpenedToAppend",
         [&] {
             open_append(PathOf("there.txt"));
             files.ReadFile();
         },
         kErrBadFileMode},
        {"WriteWhatWasOpenedToRead",
         [&] {
             open_read(PathOf("there.txt"));
             files.WriteFile("x");
         },
         kErrBadFileMode},
        {"WriteToAFullDisk",
         [&] {
             // /dev/full accepts the open for append but fails every write for lack of space. The
             // object reports that as kErrDiskFull.
             open_append("/dev/full");
             files.WriteFile("x");
         },
         kErrDiskFull},
        {"DeleteNothingMatches", [&] { files.DeleteFile(PathOf("*.log")); }, kErrFileNotFound},
        {"DeleteInMissingFolder", [&] { files.DeleteFile(PathOf("no/*.txt")); }, kErrPathNotFound},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorNumberOf(c.statement), c.number);
        // This closes whatever a case left open, so the next case starts clean. For cases that
        // opened nothing, CloseFile throws kErrBadFileNumber, as the CloseWithNothingOpen case
        // shows.
        Attempt([&] { files.CloseFile(); });
    }
    // None of the failed reads, appends or mode mismatches changed there.txt.
    EXPECT_EQ(Bytes("there.txt"), "a\r\n");
}

TEST_F(FileControlTest, RefusedAccessIsPermissionDenied) {
    // Root bypasses permission bits, so the refusals below could not happen for it.
    if (::geteuid() == 0) GTEST_SKIP() << "root may read and write anything";
    Put("secret.txt", "a\r\n");
    ASSERT_EQ(::chmod(PathOf("secret.txt").c_str(), 0), 0);
    files.FilePath = PathOf("secret.txt");
    EXPECT_EQ(ErrorNumberOf([&] { files.OpenFileForRead(); }), kErrPermissionDenied);

    fs::create_directory(PathOf("locked"));
    // Mode 0555 lets the folder be listed and entered but not written, so creating new.txt inside
    // it is refused.
    ASSERT_EQ(::chmod(PathOf("locked").c_str(), 0555), 0);
    files.FilePath = PathOf("locked/new.txt");
    EXPECT_EQ(ErrorNumberOf([&] { files.OpenFileForAppend(); }), kErrPermissionDenied);
}

}  // namespace
}  // namespace modemdiag
