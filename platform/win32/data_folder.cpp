#include "platform/DataFiles.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/win32_long_path.h"

namespace platform {

// The folder of tarnwick.exe itself, as UTF-8 (the encoding InputFile reads
// names in). A path longer than MAX_PATH is read into a larger buffer, and
// the folder is given in the `\\?\` form, so that the files in it open
// however deep it lies (InputFile opens names with CreateFileW).
std::string installedDataFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
    while (!path.empty() && path.back() != L'\\' && path.back() != L'/') path.pop_back();
    if (path.empty()) return {};
    std::wstring wide(path.begin(), path.end());
    const std::wstring longForm = longPathForm(wide);
    if (!longForm.empty()) wide = longForm;
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) return {};
    std::string folder(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &folder[0], size, nullptr, nullptr);
    return folder;
}

}  // namespace platform
