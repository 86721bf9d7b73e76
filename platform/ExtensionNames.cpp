/*
 * Substring search over the list, keeping only hits bounded by blanks or the string's ends.
 */
#include "platform/ExtensionNames.h"

#include <cstring>

namespace platform {

bool extensionListContains(const char* names, const char* name) {
    if (names == nullptr || name == nullptr) return false;
    const std::size_t length = std::strlen(name);
    if (length == 0 || std::strchr(name, ' ') != nullptr) return false;
    // A rejected hit is skipped whole: name holds no blank, so no word can start inside it.
    for (const char* p = names; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool startsWord = p == names || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord) return true;
    }
    return false;
}

}  // namespace platform
