#include <SDL.h>

#include "platform/DataFiles.h"

namespace platform {

// SDL reads the executable's real path (/proc/self/exe, with any symbolic
// link followed); it needs no initialised subsystem.
std::string installedDataFolder() {
    char* base = SDL_GetBasePath();
    if (!base) return {};
    std::string folder = std::string(base) + "../share/tarnwick/";
    SDL_free(base);
    return folder;
}

}  // namespace platform
