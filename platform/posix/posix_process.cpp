// Process utilities: broken pipes, a scoped environment variable, the
// thread probe and catching what a library writes to stderr.

#include "platform/posix/posix.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform::posix {

// Changes process-wide settings and probes a process limit. The SIGPIPE action stays changed,
// while the environment variable and descriptor 2 are borrowed and put back, the first by a
// destructor, the second before catchStderr returns. The thread probe joins whatever it started,
// so only its answer remains.
void ignoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

// Only the pointer to the name is kept, so the string must outlive the object; the old value is
// copied because setenv may invalidate what getenv returned.
ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* previous = std::getenv(name);
    hadValue_ = previous != nullptr;
    if (hadValue_) previous_ = previous;
    setenv(name, value, 1);
}

ScopedVariable::~ScopedVariable() {
    if (hadValue_) setenv(name_, previous_.c_str(), 1);
    else unsetenv(name_);
}

bool threadsCanStart() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // An unreadable affinity mask counts as one processor; 64 processors would give 32 threads.
    const int processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    const int wanted = std::min(std::max(processors, 1), 32);
    struct Gate {
        pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
        pthread_cond_t opened = PTHREAD_COND_INITIALIZER;
        bool open = false;
    } gate;
    auto held = [](void* argument) -> void* {
        Gate& g = *static_cast<Gate*>(argument);
        pthread_mutex_lock(&g.mutex);
        while (!g.open) pthread_cond_wait(&g.opened, &g.mutex);
        pthread_mutex_unlock(&g.mutex);
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    std::vector<pthread_t> threads;
    for (int i = 0; i < wanted; ++i) {
        pthread_t thread;
        // The first failure ends the probe, but the threads already waiting are still released and
        // joined below.
        if (pthread_create(&thread, &attributes, held, &gate) != 0) break;
        threads.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    pthread_mutex_lock(&gate.mutex);
    gate.open = true;
    pthread_cond_broadcast(&gate.opened);
    pthread_mutex_unlock(&gate.mutex);
    // The gate lives on this stack, so every thread must finish before the return.
    for (pthread_t thread : threads) pthread_join(thread, nullptr);
    return static_cast<int>(threads.size()) == wanted;
}

void catchStderr(const std::function<void()>& call, std::string& written) {
    written.clear();
    int ends[2];
    const int saved = dup(2);
    // Non-blocking ends matter because nothing reads until the call is over: a full pipe refuses
    // further writes instead of hanging the caller.
    if (saved < 0 || pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (saved >= 0) close(saved);
        call();
        return;
    }
    dup2(ends[1], 2);
    close(ends[1]);
    call();
    dup2(saved, 2);
    close(saved);
    char buffer[512];
    ssize_t got;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0) written.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
}

void writeStderr(const std::string& text) {
    if (text.empty()) return;
    const ssize_t passed = write(2, text.data(), text.size());
    (void)passed;
}

}  // namespace platform::posix
