// Preloaded into the program by the end-to-end tests (LD_PRELOAD): the
// program's own C++ allocations fail as they do when the system has no more
// memory to give, with std::bad_alloc, chosen deterministically:
//   TARNWICK_FAIL_NEW_ABOVE=BYTES  every operator new of more than BYTES
//   TARNWICK_FAIL_NEW_AFTER=N      every operator new after the program's first N
// Only allocations the program makes fail (directly, or through the C++
// library's own code): a driver's (the software renderer's LLVM) would throw
// through the driver's C frames, which leaves the driver unusable whatever
// the program does next. The C allocator (malloc) is left alone; the
// operators here take their memory from it and give it back to it.
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/auxv.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

long long setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoll(value) : -1;
}

std::atomic<long long> allocations{0};

// The first caller outside this library and the C++ library is the program.
bool calledByProgram() {
    Dl_info self, program;
    if (dladdr(reinterpret_cast<void*>(&calledByProgram), &self) == 0) return false;
    if (dladdr(reinterpret_cast<void*>(getauxval(AT_PHDR)), &program) == 0) return false;
    void* frames[16];
    const int count = backtrace(frames, 16);
    for (int i = 1; i < count; ++i) {
        Dl_info caller;
        if (dladdr(frames[i], &caller) == 0 || caller.dli_fname == nullptr) return false;
        if (caller.dli_fbase == self.dli_fbase || std::strstr(caller.dli_fname, "libstdc++") != nullptr) continue;
        return caller.dli_fbase == program.dli_fbase;
    }
    return false;
}

bool fails(std::size_t size) {
    static const long long above = setting("TARNWICK_FAIL_NEW_ABOVE");
    static const long long after = setting("TARNWICK_FAIL_NEW_AFTER");
    if (above >= 0 && size > static_cast<unsigned long long>(above)) return calledByProgram();
    return after >= 0 && calledByProgram() && allocations.fetch_add(1) >= after;
}

void* allocate(std::size_t size, std::size_t alignment, bool throwing) {
    void* block = nullptr;
    if (!fails(size)) {
        if (alignment <= alignof(std::max_align_t))
            block = std::malloc(size != 0 ? size : 1);
        else
            block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    if (block == nullptr && throwing) throw std::bad_alloc();
    return block;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size, 0, true); }
void* operator new[](std::size_t size) { return allocate(size, 0, true); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0, false); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate(size, std::size_t(a), true); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate(size, std::size_t(a), true); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, std::size_t(a), false);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, std::size_t(a), false);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
