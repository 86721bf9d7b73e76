// The manifest tarnwick.exe carries, as Windows reads it at process start:
// aware of each monitor's resolution, so that Windows does not stretch the
// window on a monitor of another scale but tells the program with
// WM_DPICHANGED, which rebuilds the text for it.

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace {

// The program as the build names it; a POSIX path (a cross build) is
// reached under Wine through drive Z:.
std::string programPath() {
    std::string path = TARNWICK_EXE_PATH;
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    return path;
}

// The manifest resource the loader applies to a process (resource 1).
std::string processManifest() {
    HMODULE program =
        LoadLibraryExA(programPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!program) return {};
    std::string text;
    if (HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {  // RT_MANIFEST
        HGLOBAL loaded = LoadResource(program, found);
        const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
        if (bytes) text.assign(bytes, SizeofResource(program, found));
    }
    FreeLibrary(program);
    return text;
}

// The text of the first element of that name, or "(none)".
std::string elementText(const std::string& xml, const std::string& name) {
    const std::size_t open = xml.find("<" + name + " ");
    if (open == std::string::npos) return "(none)";
    const std::size_t start = xml.find('>', open);
    const std::size_t end = xml.find("</" + name + ">", start);
    if (start == std::string::npos || end == std::string::npos) return "(unclosed)";
    return xml.substr(start + 1, end - start - 1);
}

TEST(ProgramManifest, DeclaresPerMonitorResolutionAwareness) {
    const std::string manifest = processManifest();
    ASSERT_FALSE(manifest.empty()) << "no manifest resource in " << programPath();
    // Read by Windows 10 1607 and later: the second version first, the first
    // where the second is not known.
    EXPECT_EQ(elementText(manifest, "dpiAwareness"), "PerMonitorV2, PerMonitor");
    // Read by Windows 8.1 up to 1607 ("true" alone would be the system's
    // resolution only, the window stretched on every other monitor).
    EXPECT_EQ(elementText(manifest, "dpiAware"), "true/pm");
}

}  // namespace
