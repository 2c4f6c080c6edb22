// A whole-text file of the data folder: read, replaced safely, kept aside when it cannot be used, and whole
// after a kill in the middle of a write.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/compressed_text.h"
#include "platform/data_file.h"
#include "platform/log.h"
#include "platform/store.h"

using namespace engine;

namespace {

std::filesystem::path FreshFolder(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("tovrin-data-file-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string ReadBack(const DataFile& f, DataFile::ReadResult expected) {
    std::string text;
    EXPECT_EQ(f.Read(text), expected);
    return text;
}

TEST(DataFileTest, WritesReadsAndRemovesOnDiskAndInMemory) {
    const auto dir = FreshFolder("basic");
    for (const std::filesystem::path& path : {dir / "game.txt", std::filesystem::path()}) {
        SCOPED_TRACE(path.string());
        Log log;
        DataFile f(path, &log);
        ReadBack(f, DataFile::ReadResult::Missing);
        ASSERT_TRUE(f.Write("one\n"));
        ASSERT_TRUE(f.Write("two\n"));
        EXPECT_EQ(ReadBack(f, DataFile::ReadResult::Read), "two\n");
        f.Remove();
        ReadBack(f, DataFile::ReadResult::Missing);
        f.Remove(); // removing nothing is fine
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "game.txt.tmp"));
    std::filesystem::remove_all(dir);
}

TEST(DataFileTest, AnOversizedFileIsNotReadAndIsKeptAsideWithAWarning) {
    const auto dir = FreshFolder("aside");
    const auto path = dir / "game.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(DataFile::kMaxBytes + 1, 'x');
    }
    Log log;
    DataFile f(path, &log);
    EXPECT_EQ(ReadBack(f, DataFile::ReadResult::Failed), "");
    const auto aside = f.KeepAside("too big");
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_FALSE(aside.empty());
    EXPECT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(std::filesystem::file_size(aside), DataFile::kMaxBytes + 1);
    const auto lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_NE(lines[0].text.find("too big"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(DataFileTest, AKillDuringWritesLeavesTheOldTextOrTheNewOne) {
    const auto dir = FreshFolder("kill");
    const auto path = dir / "game.txt";
    // Two texts large enough that a write takes a while, each recognisable as a whole.
    const std::string a = "A\n" + std::string(200000, 'a') + "\nend\n";
    const std::string b = "B\n" + std::string(300000, 'b') + "\nend\n";
    {
        DataFile first(path, nullptr);
        ASSERT_TRUE(first.Write(a));
    }
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DataFile f(path, nullptr);
            for (int i = 0;; ++i)
                f.Write(i % 2 ? a : b);
        }
        ::usleep(2000 + 1500 * round);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        DataFile f(path, nullptr);
        const std::string text = ReadBack(f, DataFile::ReadResult::Read);
        EXPECT_TRUE(text == a || text == b)
            << "round " << round << ": a torn file of " << text.size() << " bytes";
    }
    std::filesystem::remove_all(dir);
}

// A replay's bytes: gzip's form holds NUL bytes in a whole file.
std::string Gzipped() {
    return GzipText(std::string(300, 'x') + "a replay's frames\n");
}

} // namespace

// What a power loss can leave of a write not yet synced, beside the previous version the write kept: the
// previous version comes back only when the file cannot be one the game wrote.
TEST(DataFileTest, AFileThatDidNotReachTheDiskWholeGivesWayToItsKeptPreviousVersion) {
    struct Case {
        const char* what;
        std::string left; // what is found at the file's place
        bool present;
        DataFile::ReadResult result;
        std::string text;
        bool warned;
    } cases[] = {
        {"empty", "", true, DataFile::ReadResult::Read, "old\n", true},
        {"zeroed", std::string(9, '\0'), true, DataFile::ReadResult::Read, "old\n", true},
        {"a NUL inside", std::string("ne\0w\n", 5), true, DataFile::ReadResult::Read, "old\n", true},
        {"whole", "new\n", true, DataFile::ReadResult::Read, "new\n", false},
        {"removed", "", false, DataFile::ReadResult::Missing, "", false},
        // A replay is kept in gzip's form, NUL bytes and all: its own check tells whether it is whole.
        {"in gzip's form, whole", Gzipped(), true, DataFile::ReadResult::Read, Gzipped(), false},
        {"in gzip's form, cut short", Gzipped().substr(0, Gzipped().size() - 3), true,
         DataFile::ReadResult::Read, "old\n", true},
        {"in gzip's form, its end zeroed", Gzipped().substr(0, Gzipped().size() - 8) + std::string(8, '\0'),
         true, DataFile::ReadResult::Read, "old\n", true},
    };
    const auto dir = FreshFolder("prev");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir / "game.txt";
        std::filesystem::remove(path);
        if (c.present)
            std::ofstream(path, std::ios::binary) << c.left;
        std::ofstream(dir / "game.txt.prev", std::ios::binary) << "old\n";
        Log log;
        DataFile f(path, &log);
        EXPECT_EQ(ReadBack(f, c.result), c.text);
        EXPECT_FALSE(std::filesystem::exists(dir / "game.txt.prev"))
            << "the previous version is used or dropped";
        EXPECT_EQ(!log.lines().empty(), c.warned);
    }
    std::filesystem::remove_all(dir);
}

TEST(DataFileTest, WritesReachTheDiskLaterAndLeaveNothingBeside) {
    const auto dir = FreshFolder("synced");
    const auto path = dir / "game.txt";
    {
        Log log;
        DataFile f(path, &log);
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(f.Write("turn " + std::to_string(i) + "\n"));
        // At once, before any sync: the newest text is the file's.
        EXPECT_EQ(ReadBack(f, DataFile::ReadResult::Read), "turn 19\n");
        ASSERT_TRUE(f.Write("last\n"));
        WaitForDiskSync();
        EXPECT_FALSE(std::filesystem::exists(dir / "game.txt.prev"));
        EXPECT_FALSE(std::filesystem::exists(dir / "game.txt.tmp"));
        EXPECT_EQ(ReadBack(f, DataFile::ReadResult::Read), "last\n");
        // Removed with a previous version still kept, it stays removed.
        ASSERT_TRUE(f.Write("again\n"));
        f.Remove();
        ReadBack(f, DataFile::ReadResult::Missing);
    }
    WaitForDiskSync();
    EXPECT_FALSE(std::filesystem::exists(dir / "game.txt.prev"));
    std::filesystem::remove_all(dir);
}

// What stands at the file's place before a write: the write puts a file of the new text there (or fails,
// for a folder), keeps the old text as the previous version only when it was a file, and leaves no
// temporary file; what a link pointed at is never written through it.
TEST(DataFileTest, AWriteReplacesWhatStandsAtItsPlaceAndKeepsTheOldTextWhenItWasAFile) {
    namespace fs = std::filesystem;
    enum class Before { Nothing, File, LinkToAFile, Folder };
    struct Case {
        const char* what;
        Before before;
        bool written;
        bool prevKept;
    } cases[] = {
        {"nothing", Before::Nothing, true, false},
        {"a file", Before::File, true, true},
        {"a link to a file", Before::LinkToAFile, true, false},
        {"a folder", Before::Folder, false, false},
    };
    const auto dir = FreshFolder("replace");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const auto path = dir / "game.txt";
        const auto other = dir / "other.txt";
        std::ofstream(other) << "other\n";
        if (c.before == Before::File)
            std::ofstream(path) << "old\n";
        if (c.before == Before::LinkToAFile)
            fs::create_symlink(other, path);
        if (c.before == Before::Folder)
            fs::create_directories(path / "inside");
        Log log;
        DataFile f(path, &log);
        EXPECT_EQ(f.Write("new\n"), c.written);
        // Until the new text is synced the old one stays reachable (a read then drops it, the file being
        // whole).
        std::string kept;
        EXPECT_EQ(fs::exists(dir / "game.txt.prev"), c.prevKept);
        if (c.prevKept) {
            std::ifstream(dir / "game.txt.prev") >> kept;
            EXPECT_EQ(kept, "old");
        }
        if (c.written) {
            EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
            EXPECT_EQ(ReadBack(f, DataFile::ReadResult::Read), "new\n");
        } else {
            EXPECT_TRUE(fs::is_directory(path / "inside")) << "the folder is left as it was";
            EXPECT_FALSE(log.lines().empty()) << "the failure is told";
        }
        EXPECT_FALSE(fs::exists(dir / "game.txt.tmp"));
        WaitForDiskSync();
        EXPECT_FALSE(fs::exists(dir / "game.txt.prev")) << "once synced, the old text goes";
        std::string text;
        std::ifstream(other) >> text;
        EXPECT_EQ(text, "other") << "a linked file is not written through its link";
    }
    std::filesystem::remove_all(dir);
}

// A file removed after the disk syncs goes only once what was written before it is on the disk (here: once
// the save written over an older one no longer needs its kept previous version), without the caller
// waiting; a write of it before then keeps it; with nothing waiting to be synced it goes at once.
TEST(DataFileTest, AFileRemovedAfterTheDiskSyncsGoesOnlyOnceTheWritesBeforeItAreOnTheDisk) {
    namespace fs = std::filesystem;
    const auto dir = FreshFolder("remove_after_sync");
    const auto save = dir / "save.txt";
    const auto game = dir / "game.txt";
    Log log;
    DataFile saveFile(save, &log), gameFile(game, &log);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(saveFile.Write("best " + std::to_string(round) + "\n"));
        ASSERT_TRUE(gameFile.Write("turn 3\n"));
        WaitForDiskSync();
        // The best score over an older one: its previous version is kept until the new one is synced.
        ASSERT_TRUE(saveFile.Write("best " + std::to_string(round + 100) + "\n"));
        gameFile.RemoveAfterDiskSync();
        for (int i = 0; i < 5000 && fs::exists(game); ++i) {
            // Whenever the saved game is still there or just went, the best score is whole on the disk.
            const bool saveSynced = !fs::exists(dir / "save.txt.prev");
            TidyAfterDiskSyncs();
            if (!fs::exists(game)) {
                EXPECT_TRUE(saveSynced || !fs::exists(dir / "save.txt.prev"))
                    << "the saved game went before the best score was on the disk";
                break;
            }
            usleep(1000);
        }
        EXPECT_FALSE(fs::exists(game)) << "it went without a wait for the disk";
        EXPECT_FALSE(fs::exists(dir / "game.txt.prev"));
        EXPECT_FALSE(fs::exists(dir / "save.txt.prev"));
    }

    // Written again before its removal came: the new text stays.
    ASSERT_TRUE(saveFile.Write("best 7\n"));
    ASSERT_TRUE(gameFile.Write("turn 1\n"));
    gameFile.RemoveAfterDiskSync();
    ASSERT_TRUE(gameFile.Write("turn 2\n"));
    WaitForDiskSync();
    EXPECT_EQ(ReadBack(gameFile, DataFile::ReadResult::Read), "turn 2\n");

    // Nothing waits for the disk: it goes at once.
    WaitForDiskSync();
    gameFile.RemoveAfterDiskSync();
    EXPECT_FALSE(fs::exists(game));
    ReadBack(gameFile, DataFile::ReadResult::Missing);

    // In memory it goes at once too.
    DataFile memory("", &log);
    ASSERT_TRUE(memory.Write("turn 5\n"));
    memory.RemoveAfterDiskSync();
    ReadBack(memory, DataFile::ReadResult::Missing);
    fs::remove_all(dir);
}
