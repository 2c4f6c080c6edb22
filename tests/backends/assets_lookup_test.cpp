// Where the game finds its art: from its build tree, installed under a prefix, or where the player says.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/backends/sprite_cache.h"

namespace {

namespace fs = std::filesystem;
using engine::AssetsLookup;
using engine::FindAssetsFolder;

// A scratch tree with a build folder, a source tree's assets and an installed game under a prefix.
class AssetsLookupTest : public ::testing::Test {
protected:
    fs::path root;
    fs::path startFolder = fs::current_path();

    void SetUp() override {
        root = fs::temp_directory_path() / ("tovrin-assets-" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char* d : {"build", "src/assets", "prefix/bin", "prefix/share/tovrin", "elsewhere/bin",
                              "configured/share/tovrin", "named"})
            fs::create_directories(root / d);
        // The lookup's last resort is "assets" in the current folder: make that one of the scratch tree's.
        fs::current_path(root);
    }
    void TearDown() override {
        fs::current_path(startFolder);
        fs::remove_all(root);
    }

    // What the build knows, for a program in `program` (relative to the scratch tree).
    AssetsLookup Lookup(const std::string& program) const {
        AssetsLookup l;
        l.programFolder = root / program;
        l.buildFolder = root / "build";
        l.sourceAssets = root / "src/assets";
        l.installedAssetsFromProgram = "../share/tovrin";
        l.installedAssets = root / "configured/share/tovrin";
        return l;
    }
};

TEST_F(AssetsLookupTest, EachKindOfProgramFindsItsOwnAssets) {
    struct Case {
        const char* name;
        const char* program;    // the program's folder
        const char* overridden; // $TOVRIN_ASSETS, or ""
        const char* removed;    // a folder taken away first, or ""
        const char* expected;   // the folder found, or "" for none
    };
    const Case cases[] = {
        {"the build tree draws with the source tree's art", "build", "", "", "src/assets"},
        {"the build tree's own folder given with a trailing slash", "build/", "", "", "src/assets"},
        {"an installed game draws with the art beside it", "prefix/bin", "", "", "prefix/share/tovrin"},
        {"an installed game never takes the source tree's art", "prefix/bin", "", "prefix/share/tovrin",
         "configured/share/tovrin"},
        {"a program elsewhere falls back on the configured prefix", "elsewhere/bin", "", "",
         "configured/share/tovrin"},
        {"the build tree without its source tree", "build", "", "src/assets", "configured/share/tovrin"},
        {"the player's folder overrides everything", "build", "named", "", "named"},
        {"nothing anywhere", "elsewhere/bin", "", "configured", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        AssetsLookup l = Lookup(c.program);
        if (*c.overridden)
            l.override = root / c.overridden;
        if (*c.removed)
            fs::remove_all(root / c.removed);
        const fs::path found = FindAssetsFolder(l);
        if (*c.expected) {
            ASSERT_FALSE(found.empty());
            EXPECT_TRUE(fs::equivalent(found, root / c.expected)) << found;
        } else {
            EXPECT_TRUE(found.empty()) << found;
        }
    }
}

TEST_F(AssetsLookupTest, ThisBuildsTestsFindTheSourceTreesAssets) {
    // The test programs run from the build tree, like the game built beside them.
    const AssetsLookup l = engine::DefaultAssetsLookup();
    ASSERT_FALSE(l.sourceAssets.empty());
    EXPECT_EQ(l.installedAssetsFromProgram.filename(), "tovrin");
    if (!l.override.empty())
        GTEST_SKIP() << "TOVRIN_ASSETS is set";
    const fs::path found = FindAssetsFolder(l);
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(fs::equivalent(found, l.sourceAssets));
    EXPECT_TRUE(fs::is_directory(found / "sprites"));
}

} // namespace
