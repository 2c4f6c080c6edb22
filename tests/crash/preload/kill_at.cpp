// Preloaded into the game by the kill-point test (LD_PRELOAD): counts every call of the game's own thread
// that puts a file of the data folder in place or takes one off it (rename, renameat2, unlink, remove, and
// fsync when the game syncs in its own thread) and kills the process with SIGKILL just before the one it is
// told to, so that a test can stop the game at every such point in turn. The syncs of the disk's own thread,
// and the dropping of a previous version (NAME.prev) once synced, come whenever the disk is done: they are
// not counted, so every run counts the same calls in the same order. Settings come from the environment:
//   TOVRIN_KILL_DIR  the data folder; calls on other paths are not counted
//   TOVRIN_KILL_AT   the 1-based number of the call to die before (absent or 0: never)
//   TOVRIN_KILL_LOG  a file that gets one line per counted call: its number, the call and the path
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<long> calls{0};

// The real function behind a name this library takes over.
template <typename F> F Real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

std::string PathOfFd(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Counts a call on `path` when it lies in the data folder, and dies before the chosen one.
void Count(const char* call, const std::string& path) {
    const int saved = errno;
    const char* dir = std::getenv("TOVRIN_KILL_DIR");
    const bool mainThread = ::syscall(SYS_gettid) == ::getpid();
    if (!dir || path.compare(0, std::strlen(dir), dir) != 0 || !mainThread || EndsWith(path, ".prev")) {
        errno = saved;
        return;
    }
    const long n = ++calls;
    if (const char* log = std::getenv("TOVRIN_KILL_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%ld %s %s\n", n, call, path.c_str());
            std::fclose(f);
        }
    }
    const char* at = std::getenv("TOVRIN_KILL_AT");
    if (at && std::atol(at) == n)
        ::kill(::getpid(), SIGKILL);
    errno = saved;
}

// A relative path as the process sees it.
std::string Absolute(const char* path) {
    if (!path)
        return {};
    if (path[0] == '/')
        return path;
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : std::string(path);
}

} // namespace

extern "C" {

int fsync(int fd) {
    Count("fsync", PathOfFd(fd));
    return Real<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
    Count("fdatasync", PathOfFd(fd));
    return Real<int (*)(int)>("fdatasync")(fd);
}

int rename(const char* from, const char* to) {
    Count("rename", Absolute(to));
    return Real<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    Count("renameat", Absolute(to));
    return Real<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    Count("renameat2", Absolute(to));
    return Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(fromDir, from, toDir, to,
                                                                                    flags);
}

int unlink(const char* path) {
    Count("unlink", Absolute(path));
    return Real<int (*)(const char*)>("unlink")(path);
}

int unlinkat(int dir, const char* path, int flags) {
    Count("unlinkat", Absolute(path));
    return Real<int (*)(int, const char*, int)>("unlinkat")(dir, path, flags);
}

int remove(const char* path) {
    Count("remove", Absolute(path));
    return Real<int (*)(const char*)>("remove")(path);
}

} // extern "C"
