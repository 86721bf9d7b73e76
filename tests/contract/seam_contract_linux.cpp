// What the contract's two Linux desktops share (seam_contract_linux.h).

#include "contract/seam_contract_linux.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace platform;

namespace contract {

// Starts one backend for the whole process, pumps its message queue against a condition, and runs
// shell tools for the desktops; the static's initialiser runs once, so later calls return the same
// pointer.
Platform& linuxBackend() {
    static Platform* installed = [] {
        Platform* created = createSdlPlatform();
        install(created);
        const char* reason = nullptr;
        if (!created->initialize(&reason)) {
            std::fprintf(stderr, "the Linux backend did not start: %s\n", reason != nullptr ? reason : "?");
            std::exit(1);
        }
        return created;
    }();
    return *installed;
}

bool pumpLinuxUntil(const std::function<bool()>& done) {
    Platform& p = linuxBackend();
    // 5000 rounds of a 2 ms sleep make the ten seconds; time spent dispatching comes on top.
    for (int round = 0; round < 5000; ++round) {  // some ten seconds
        Message message;
        // Empties the queue before `done` is asked, so even a condition that already holds gets
        // one full pump. WM_QUIT is taken off and dropped, so it does not end the wait.
        while (p.peekMessage(message))
            if (message.message != WM_QUIT) p.dispatchMessage(message);
        if (done()) return true;
        usleep(2000);
    }
    return false;
}

// Blocks until the command closes its output and exits. Its exit status is dropped, and a failed
// popen gives the same empty string as a silent command; stderr is caught only if the command
// redirects it.
std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    return output;
}

}  // namespace contract
