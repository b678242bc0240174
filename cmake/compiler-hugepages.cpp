// Preloaded into GCC's compiler proper (cc1plus) by cmake/ccache-launch.sh; any other program that
// inherits it is left alone. GCC maps a unit's precompiled header (130 to 230 MB) privately and
// writes into much of it, and grows its own heap in 2 MB anonymous mappings: on a machine where a
// page fault is dear (a virtual machine) faulting both in 4 KB at a time costs seconds of system
// time per unit, more than the compile itself. Here the heap's mappings ask for transparent huge
// pages, and the precompiled header is read into such memory instead of being mapped. Whatever
// fails falls back to the plain mapping; the compiler's output does not change.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// The system call itself: looking glibc's mmap up (dlsym) may allocate, and allocating may map.
void* plainMap(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    return reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
}

int inCompiler = -1;

bool isPrecompiledHeader(int fd)
{
    char link[32];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path);
    return n > 4 && std::memcmp(path + n - 4, ".gch", 4) == 0;
}

void* readIntoHugePages(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    void* memory = plainMap(address, length, protection, flags | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return memory;
    madvise(memory, length, MADV_HUGEPAGE);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = pread(fd, static_cast<char*>(memory) + done, length - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            munmap(memory, length);
            return plainMap(address, length, protection, flags, fd, offset);
        }
        if (n == 0)
            break; // past the end of the file a mapping reads zeros too
        done += size_t(n);
    }
    return memory;
}

} // namespace

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    if (inCompiler < 0)
        inCompiler = std::strcmp(program_invocation_short_name, "cc1plus") == 0;
    if (!inCompiler || length < kHugePage)
        return plainMap(address, length, protection, flags, fd, offset);
    if (fd >= 0 && (flags & MAP_PRIVATE) && (protection & PROT_WRITE) && isPrecompiledHeader(fd))
        return readIntoHugePages(address, length, protection, flags, fd, offset);
    void* memory = plainMap(address, length, protection, flags, fd, offset);
    if (memory != MAP_FAILED && (flags & MAP_ANONYMOUS))
        madvise(memory, length, MADV_HUGEPAGE);
    return memory;
}

extern "C" void* mmap64(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    return mmap(address, length, protection, flags, fd, offset);
}
