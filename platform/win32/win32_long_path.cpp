#include "platform/win32/win32_long_path.h"

#include <cstddef>
#include <vector>

namespace platform {

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The next part of `path` from `at` up to a separator or the end; `at` moves
// past the separators that follow it.
std::wstring nextPart(const std::wstring& path, std::size_t& at) {
    const std::size_t start = at;
    while (at < path.size() && !isSeparator(path[at])) ++at;
    std::wstring part = path.substr(start, at - start);
    while (at < path.size() && isSeparator(path[at])) ++at;
    return part;
}

}  // namespace

std::wstring longPathForm(const std::wstring& path) {
    static const std::wstring PREFIX = L"\\\\?\\";
    if (path.compare(0, PREFIX.size(), PREFIX) == 0) return path;

    std::wstring root;
    std::size_t at = 0;
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == L':' && isSeparator(path[2])) {
        root = PREFIX + path.substr(0, 2) + L"\\";
        at = 3;
    } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        at = 2;
        const std::wstring server = nextPart(path, at);
        const std::wstring share = nextPart(path, at);
        if (server.empty() || share.empty() || server == L"." || server == L"?") return {};
        root = PREFIX + L"UNC\\" + server + L"\\" + share + L"\\";
    } else {
        return {};
    }
    while (at < path.size() && isSeparator(path[at])) ++at;

    // The folder comes from the file system itself, so a part's trailing
    // dots and spaces are its own name and stay; only `.` and `..` are steps.
    std::vector<std::wstring> parts;
    while (at < path.size()) {
        std::wstring part = nextPart(path, at);
        if (part == L".") continue;
        if (part == L"..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    std::wstring result = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += L'\\';
        result += parts[i];
    }
    if (!parts.empty() && isSeparator(path.back())) result += L'\\';
    return result;
}

}  // namespace platform
