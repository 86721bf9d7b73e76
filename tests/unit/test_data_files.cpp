// Where a data file is taken from: the working directory first, then the
// installed data folder, else the bare name (for the failure's message).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/DataFiles.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder holding `work/` (the working directory while the test
// runs) and `share/` (an installed data folder).
class DataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() / (std::string("tarnwick-data-") + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "work");
        fs::create_directories(root_ / "share");
        previous_ = fs::current_path();
        fs::current_path(root_ / "work");
        folder_ = (root_ / "share").string() + "/";
    }
    void TearDown() override {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    static void write(const fs::path& path, const char* bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    fs::path root_, previous_;
    std::string folder_;
};

TEST_F(DataFiles, TakesTheWorkingDirectoryFirstThenTheInstalledFolder) {
    struct Case {
        const char* label;
        bool inWorkingDirectory, installed;
        bool expectInstalled;
    };
    const Case cases[] = {
        {"only in the working directory", true, false, false},
        {"in both: the user's own wins", true, true, false},
        {"only installed", false, true, true},
        {"nowhere: the bare name, for the message", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove("ball_color_map.jpg");
        fs::remove(root_ / "share" / "ball_color_map.jpg");
        if (c.inWorkingDirectory) write("ball_color_map.jpg", "mine");
        if (c.installed) write(root_ / "share" / "ball_color_map.jpg", "shipped");
        EXPECT_EQ(platform::locateDataFile("ball_color_map.jpg", folder_),
                  c.expectInstalled ? folder_ + "ball_color_map.jpg" : "ball_color_map.jpg");
    }
}

// A damaged or empty file of the user's is still theirs: it is loaded (and
// refused with the error box), not passed over for the shipped one. A folder
// of that name is no file, and the installed one is taken.
TEST_F(DataFiles, AnEmptyFileInTheWorkingDirectoryIsNotPassedOverButAFolderIs) {
    write(root_ / "share" / "floor_light_map.jpg", "shipped");
    write("floor_light_map.jpg", "");
    EXPECT_EQ(platform::locateDataFile("floor_light_map.jpg", folder_), "floor_light_map.jpg");

    fs::remove("floor_light_map.jpg");
    fs::create_directory("floor_light_map.jpg");
    EXPECT_EQ(platform::locateDataFile("floor_light_map.jpg", folder_), folder_ + "floor_light_map.jpg");
}

TEST_F(DataFiles, WithoutAnInstalledFolderOnlyTheWorkingDirectoryCounts) {
    write(root_ / "share" / "floor_color_map.jpg", "shipped");
    EXPECT_EQ(platform::locateDataFile("floor_color_map.jpg", ""), "floor_color_map.jpg");
}

// The data folder is found from where the running executable really is
// (this test program's), not from the working directory or a compiled-in
// prefix; it ends in a separator, so that a name can follow. On Windows it
// is in the `\\?\` form, which opens past MAX_PATH.
TEST(InstalledDataFolder, IsFoundFromTheRunningExecutable) {
    const std::string folder = platform::installedDataFolder();
    ASSERT_FALSE(folder.empty());
#ifdef _WIN32
    EXPECT_EQ(folder.back(), '\\') << folder;
    EXPECT_EQ(folder.rfind("\\\\?\\", 0), 0u) << folder;
    EXPECT_TRUE(fs::exists(fs::u8path(folder) / "test_data_files.exe")) << folder;
#else
    const std::string exeFolder = fs::canonical("/proc/self/exe").parent_path().string();
    EXPECT_EQ(folder, exeFolder + "/../share/tarnwick/");
#endif
}

}  // namespace
