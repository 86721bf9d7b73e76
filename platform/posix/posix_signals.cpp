// Being asked to end: the interrupt signals, the grace alarm, the wake pipe,
// and the message box's processes (the one SDL forks to show the box and the
// one the program forks to watch for it).

#include "platform/posix/posix.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>

namespace platform::posix {

namespace {

constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM};

// What the signal handler, the program and the process that shows a message
// box share. SDL shows the box from a child process of its own and waits for
// it in a loop that no signal breaks, so the handler ends that process to
// end the box; the page is mapped shared so that both sides see each other's
// stores after the fork.
struct InterruptShare {
    std::atomic<unsigned> requests{0};  // since the handler was first set
    std::atomic<bool> boxShowing{false};
    std::atomic<pid_t> boxProcess{0};  // 0 until the box's process has started
    std::atomic<bool> boxMapped{false};  // the box is on the screen
};
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<pid_t>::is_always_lock_free,
              "the share is used from signal handlers and across processes");

InterruptShare* g_share = nullptr;
std::atomic<void (*)()> g_onInterrupt{nullptr};
int g_wakeRead = -1;  // the pipe the handler writes a byte to
int g_wakeWrite = -1;
pid_t g_programProcess = 0;
bool g_handlersInstalled = false;
struct sigaction g_previousActions[2];

// How long a request to end may go unanswered before it is carried out as
// the system would: a program stuck inside a driver call (a software
// renderer waiting for threads that could never start) never reaches the
// loop that acts on it.
constexpr unsigned END_GRACE_SECONDS = 5;
std::atomic<int> g_pendingSignal{0};

// How long the box's process may take to put its box on the screen. It has
// been seen to wait for events of a box it never mapped (memory exhausted
// on its way); it is then ended, and the box counts as failed.
constexpr unsigned BOX_MAP_SECONDS = 10;

void onEndOverdue(int) {
    const int signal = g_pendingSignal.load();
    if (signal == 0) {
        if (g_share != nullptr && g_share->boxShowing.load() && !g_share->boxMapped.load()) {
            const pid_t box = g_share->boxProcess.load();
            if (box > 0) kill(box, SIGKILL);
            // SDL may try once more, in a process of its own.
            alarm(BOX_MAP_SECONDS);
        }
        return;
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
}

void onInterruptSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    if (g_pendingSignal.compare_exchange_strong(none, signal)) alarm(END_GRACE_SECONDS);
    g_share->requests.fetch_add(1);
    if (void (*handler)() = g_onInterrupt.load()) handler();
    if (g_share->boxShowing.load()) {
        const pid_t box = g_share->boxProcess.load();
        if (box > 0) kill(box, SIGTERM);
    }
    const char byte = 1;
    const ssize_t written = write(g_wakeWrite, &byte, 1);  // a full pipe is awake already
    (void)written;
    errno = savedErrno;
}

// Runs in every child forked from the program; only the box's process acts.
// It takes the signals the ordinary way (Ctrl+C reaches the whole process
// group, the box's process too), ends with the program however the program
// ends, and ends at once if the request came before it could be told apart.
// Set while the program forks the process that watches for the box.
bool g_forkingBoxWatch = false;
bool g_isBoxWatch = false;  // in that process

void inForkedChild() {
    if (g_forkingBoxWatch) {
        g_isBoxWatch = true;
        return;
    }
    if (g_share == nullptr || !g_share->boxShowing.load()) return;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal : INTERRUPT_SIGNALS) sigaction(signal, &standard, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    g_share->boxProcess.store(getpid());
    if (getppid() != g_programProcess || g_share->requests.load() > 0) raise(SIGTERM);
}

bool makeShare() {
    if (g_share != nullptr) return true;
    void* page = mmap(nullptr, sizeof(InterruptShare), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return false;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) != 0) {
        munmap(page, sizeof(InterruptShare));
        return false;
    }
    g_wakeRead = pipeEnds[0];
    g_wakeWrite = pipeEnds[1];
    g_programProcess = getpid();
    g_share = new (page) InterruptShare();
    pthread_atfork(nullptr, nullptr, inForkedChild);
    return true;
}

void installOverdueHandler() {
    struct sigaction overdue {};
    overdue.sa_handler = onEndOverdue;
    sigemptyset(&overdue.sa_mask);
    overdue.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &overdue, nullptr);
}

}  // namespace

void setInterruptHandler(void (*onInterrupt)()) {
    g_onInterrupt.store(onInterrupt);
    if (onInterrupt == nullptr) {
        if (!g_handlersInstalled) return;
        // The program has reached its shut-down: a request to end is answered.
        alarm(0);
        g_pendingSignal.store(0);
        for (int i = 0; i < 2; ++i) sigaction(INTERRUPT_SIGNALS[i], &g_previousActions[i], nullptr);
        g_handlersInstalled = false;
        drainWakeDescriptor();
        return;
    }
    if (g_handlersInstalled || !makeShare()) return;
    g_share->requests.store(0);

    struct sigaction action {};
    action.sa_handler = onInterruptSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : INTERRUPT_SIGNALS) sigaddset(&action.sa_mask, signal);
    // The first request of a kind is handed over; should the program no
    // longer react, the second one ends it as the system would.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    installOverdueHandler();
    g_pendingSignal.store(0);
    for (int i = 0; i < 2; ++i) {
        sigaction(INTERRUPT_SIGNALS[i], nullptr, &g_previousActions[i]);
        // A signal the program was started with ignored (a background job
        // of a script, nohup) stays ignored, as the starter meant.
        if (g_previousActions[i].sa_handler == SIG_IGN) continue;
        sigaction(INTERRUPT_SIGNALS[i], &action, nullptr);
    }
    g_handlersInstalled = true;
}

int wakeDescriptor() { return g_handlersInstalled ? g_wakeRead : -1; }

void drainWakeDescriptor() {
    char bytes[64];
    while (read(g_wakeRead, bytes, sizeof bytes) > 0) {
    }
}

BoxShowing::BoxShowing() {
    if (!makeShare()) return;
    g_share->boxProcess.store(0);
    g_share->boxMapped.store(false);
    g_share->boxShowing.store(true);
    installOverdueHandler();
    if (g_pendingSignal.load() == 0) alarm(BOX_MAP_SECONDS);
}

BoxShowing::~BoxShowing() {
    if (g_share == nullptr) return;
    if (g_pendingSignal.load() == 0) alarm(0);
    g_share->boxShowing.store(false);
    g_share->boxProcess.store(0);
}

bool BoxShowing::shared() const { return g_share != nullptr; }

bool BoxShowing::endRequested() const {
    return g_share != nullptr && g_handlersInstalled && g_share->requests.load() > 0;
}

void markBoxMapped() { g_share->boxMapped.store(true); }

bool boxMapped() { return g_share->boxMapped.load(); }

pid_t forkBoxWatch() {
    g_forkingBoxWatch = true;
    const pid_t watch = fork();
    g_forkingBoxWatch = false;
    if (watch != 0) return watch;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal : INTERRUPT_SIGNALS) sigaction(signal, &standard, nullptr);
    return 0;
}

void endBoxWatch(pid_t watch) {
    if (watch <= 0) return;
    kill(watch, SIGKILL);
    while (waitpid(watch, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool inForkedProcess() { return g_programProcess != 0 && getpid() != g_programProcess; }

bool inBoxWatch() { return g_isBoxWatch; }

}  // namespace platform::posix
