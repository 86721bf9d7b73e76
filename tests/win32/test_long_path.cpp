// The form in which files of the installed folder are opened: `\\?\` and an
// absolute, tidied path, which the wide file calls open past MAX_PATH. Wine
// opens long plain paths too, so the form itself is what is checked here.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/DataFiles.h"
#include "platform/InputFile.h"
#include "platform/win32/win32_long_path.h"

namespace {

// A folder of `length` characters on drive C:, in parts of at most 40.
std::wstring folderOfLength(std::size_t length) {
    std::wstring folder = L"C:\\";
    while (folder.size() < length) {
        const std::size_t left = length - folder.size();
        const std::size_t part = left > 41 ? 40 : left - 1;
        folder += std::wstring(part, L'd') + L"\\";
    }
    return folder;
}

TEST(LongPathForm, IsAbsoluteTidiedAndPrefixed) {
    struct Case {
        const wchar_t* path;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"C:\\Program Files\\Tarnwick\\", L"\\\\?\\C:\\Program Files\\Tarnwick\\"},
        {L"C:\\Tarnwick\\tarnwick.exe", L"\\\\?\\C:\\Tarnwick\\tarnwick.exe"},
        {L"C:\\", L"\\\\?\\C:\\"},
        {L"d:/games/tarnwick/", L"\\\\?\\d:\\games\\tarnwick\\"},
        {L"C:\\games\\\\\\tarnwick//", L"\\\\?\\C:\\games\\tarnwick\\"},
        {L"C:\\games\\.\\old\\..\\tarnwick\\.\\", L"\\\\?\\C:\\games\\tarnwick\\"},
        {L"C:\\games\\tarnwick\\..", L"\\\\?\\C:\\games"},
        {L"C:\\..\\..\\games\\", L"\\\\?\\C:\\games\\"},
        // A name's own trailing dots and spaces stay: a tidied `\\?\` path is
        // taken as it stands, and the folder's name comes from the disk.
        {L"C:\\games.\\tar nwick \\", L"\\\\?\\C:\\games.\\tar nwick \\"},
        {L"C:\\Spiele\\\u00dcber\\\u6e38\u620f\\", L"\\\\?\\C:\\Spiele\\\u00dcber\\\u6e38\u620f\\"},
        {L"\\\\server\\share\\games\\tarnwick\\", L"\\\\?\\UNC\\server\\share\\games\\tarnwick\\"},
        {L"//server/share/games/../tarnwick/", L"\\\\?\\UNC\\server\\share\\tarnwick\\"},
        {L"\\\\server\\share\\..\\..\\tarnwick\\", L"\\\\?\\UNC\\server\\share\\tarnwick\\"},
        {L"\\\\server\\share", L"\\\\?\\UNC\\server\\share\\"},
        {L"\\\\?\\C:\\games\\..\\tarnwick\\", L"\\\\?\\C:\\games\\..\\tarnwick\\"},
        {L"\\\\?\\UNC\\server\\share\\tarnwick\\", L"\\\\?\\UNC\\server\\share\\tarnwick\\"},
        // Not absolute, or not a file system's path: no form.
        {L"tarnwick\\", L""},
        {L".\\tarnwick\\", L""},
        {L"C:tarnwick\\", L""},
        {L"\\tarnwick\\", L""},
        {L"\\\\server", L""},
        {L"\\\\server\\", L""},
        {L"\\\\.\\C:\\tarnwick\\", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::wstring(c.path).size()));
        EXPECT_EQ(platform::longPathForm(c.path), std::wstring(c.expected));
    }
}

// Whole at any length: just under MAX_PATH (260, with the terminating
// null), at it and past it, up to the wide calls' own limit.
TEST(LongPathForm, KeepsEveryCharacterOfALongPath) {
    for (const std::size_t length : {std::size_t{258}, std::size_t{259}, std::size_t{260}, std::size_t{261},
                                     std::size_t{1000}, std::size_t{32000}}) {
        SCOPED_TRACE(length);
        const std::wstring folder = folderOfLength(length);
        const std::wstring texture = L"floor_light_map.jpg";
        ASSERT_EQ(folder.size(), length);
        EXPECT_EQ(platform::longPathForm(folder), L"\\\\?\\" + folder);
        EXPECT_EQ(platform::longPathForm(folder + L".\\" + texture), L"\\\\?\\" + folder + texture);
    }
}

// The whole way from the folder to an open file: the long form, as UTF-8,
// through the data-file lookup and InputFile's wide open, from a folder
// deeper than MAX_PATH.
TEST(LongPathForm, AFileInADeepInstalledFolderIsFoundAndOpened) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "tarnwick-long-path";
    fs::remove_all(root);
    fs::path deep = root;
    while (deep.native().size() < 300) deep /= std::wstring(40, L'd');
    fs::create_directories(deep);
    std::ofstream(deep / "floor_light_map.jpg", std::ios::binary) << "shipped";

    const std::wstring longForm = platform::longPathForm(deep.native() + L"\\");
    ASSERT_EQ(longForm.compare(0, 4, L"\\\\?\\"), 0) << deep.string();
    const std::string folder = fs::path(longForm).u8string();
    const std::string found = platform::locateDataFile("floor_light_map.jpg", folder);
    EXPECT_EQ(found, folder + "floor_light_map.jpg");
    platform::InputFile file;
    EXPECT_TRUE(file.open(found.c_str()));
    EXPECT_EQ(file.size(), 7u);
    file.close();

    std::error_code ignored;
    fs::remove_all(root, ignored);
}

}  // namespace
