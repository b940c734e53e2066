// platform/vorn_os.cpp: the POSIX and XDG stand-ins for the shell and runtime services.
#include "platform/vorn_os.h"
#include "platform/vorn_log.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

int vorn_os_user_data_folder(char *buffer, int size)
{
    const char *xdg = getenv("XDG_DATA_HOME");
    int n;
    if (xdg && xdg[0] == '/')  // the XDG rules ignore relative values
        n = snprintf(buffer, size, "%s", xdg);
    else {
        const char *home = getenv("HOME");
        if (!home || !home[0])
            return 0;
        n = snprintf(buffer, size, "%s/.local/share", home);
    }
    if (n <= 0 || n >= size)
        return 0;
    while (n > 1 && buffer[n - 1] == '/')
        buffer[--n] = 0;
    return 1;
}

int vorn_os_program_file(char *buffer, int size)
{
    ssize_t n = readlink("/proc/self/exe", buffer, size);
    if (n <= 0 || n >= size)
        return 0;
    buffer[n] = 0;
    return 1;
}

int vorn_os_make_folder(const char *path)
{
    if (mkdir(path, 0755) == 0)
        return 1;
    struct stat st;
    if (errno != EEXIST || stat(path, &st) != 0)
        return 0;
    if (!S_ISDIR(st.st_mode))
        errno = ENOTDIR;  // a file stands where the folder should be
    return S_ISDIR(st.st_mode);
}

int vorn_os_folder_writable(const char *path)
{
    int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    int fd = -1, error = EEXIST;
    // A name of its own each try: whatever else is in the folder stays untouched.
    for (int k = 0; k < 8 && fd < 0 && error == EEXIST; k++) {
        char name[64];
        snprintf(name, sizeof name, ".write-check-%d-%d", (int)getpid(), k);
        fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        error = errno;
        if (fd >= 0) {
            close(fd);
            unlinkat(folder, name, 0);
        }
    }
    close(folder);
    errno = error;
    return fd >= 0;
}

int vorn_os_open_folder(const char *path)
{
    // An argument vector, never a shell line: the path cannot become a command.
    char *argv[] = {(char *)"xdg-open", (char *)path, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        vorn_log("Can't start xdg-open: %s\n", strerror(rc));
        errno = rc;
        return 0;
    }
    int status;
    waitpid(pid, &status, 0);  // xdg-open hands the folder to the file manager and returns
    errno = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int vorn_os_rename(const char *from, const char *to)
{
    // The target platform's rename fails when the target exists; the demo naming relies on it.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 1;
    if (errno != EINVAL && errno != ENOSYS)
        return 0;
    // A file system without the flag: a hard link also fails on an existing target.
    if (link(from, to) != 0)
        return 0;
    if (unlink(from) == 0)
        return 1;
    unlink(to);
    return 0;
}

// A FIFO opened to read waits for a writer, and a device may never end: a reader takes neither.
static const char *kind_of(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return S_ISDIR(mode) ? nullptr : "not a plain file";
}

FILE *vorn_os_open_read(const char *path, const char *mode, const char **other)
{
    *other = nullptr;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
        int error = errno;  // ENXIO: a socket, which no open takes
        if (error == ENXIO && stat(path, &st) == 0)
            *other = kind_of(st.st_mode);
        errno = error;
        return nullptr;
    }
    int error = 0;
    if (fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        *other = kind_of(st.st_mode);
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else {
        int flags = fcntl(fd, F_GETFL);  // reads of a regular file never wait: the flag only goes
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            error = errno;
    }
    FILE *f = error ? nullptr : fdopen(fd, mode);
    if (!f) {
        error = error ? error : errno;
        close(fd);
        errno = error;
    }
    return f;
}

int vorn_os_folder_below(const char *root, const char *rel)
{
    int folder = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const char *part = rel; folder >= 0 && *part;) {
        size_t n = strcspn(part, "/");
        if (n > 0) {
            char name[256];
            if (n >= sizeof name || (n == 2 && part[0] == '.' && part[1] == '.')) {
                close(folder);
                errno = EINVAL;
                return -1;
            }
            memcpy(name, part, n);
            name[n] = 0;
            if (mkdirat(folder, name, 0755) != 0 && errno != EEXIST) {
                int error = errno;
                close(folder);
                errno = error;
                return -1;
            }
            // O_NOFOLLOW: a planted link to a folder elsewhere fails here (ELOOP or ENOTDIR).
            int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            int error = errno;
            close(folder);
            errno = error;
            folder = inner;
        }
        part += n;
        while (*part == '/')
            part++;
    }
    return folder;
}

// The saving steps left before the test's power cut; -1 while none is planned.
static int steps_until_stop = -1;

void vorn_os_test_stop_after(int steps) { steps_until_stop = steps; }

// 0 with EIO once the planned stop has come: the step changes nothing.
static int disk_step(void)
{
    if (steps_until_stop < 0)
        return 1;
    if (steps_until_stop == 0) {
        errno = EIO;
        return 0;
    }
    steps_until_stop--;
    return 1;
}

int vorn_os_create_new(int folder, const char *name)
{
    if (!disk_step())
        return -1;
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(folder, name, flags, 0644);
    if (fd < 0 && errno == EEXIST) {
        // A stale temporary file, or a link someone left there: the name itself goes.
        if (vorn_os_kind_in(folder, name) == VORN_OS_FOLDER) {
            errno = EISDIR;
            return -1;
        }
        if (unlinkat(folder, name, 0) != 0)
            return -1;
        fd = openat(folder, name, flags, 0644);
    }
    return fd;
}

int vorn_os_replace_in(int folder, const char *from, const char *to)
{
    return disk_step() && renameat(folder, from, folder, to) == 0;
}

void vorn_os_remove_in(int folder, const char *name)
{
    if (disk_step())
        unlinkat(folder, name, 0);
}

int vorn_os_sync(int descriptor) { return disk_step() && fsync(descriptor) == 0; }

int vorn_os_start_writeback(int descriptor) { return sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE) == 0; }

int vorn_os_sync_in(int folder, const char *name)
{
    if (!disk_step())
        return 0;
    int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int ok = fsync(fd) == 0, error = errno;
    close(fd);
    errno = error;
    return ok;
}

int vorn_os_kind_in(int folder, const char *name)
{
    struct stat st;
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return VORN_OS_NOTHING;
    return S_ISREG(st.st_mode) ? VORN_OS_FILE : S_ISDIR(st.st_mode) ? VORN_OS_FOLDER : VORN_OS_OTHER;
}

int vorn_os_same_file_in(int folder, const char *a, const char *b)
{
    struct stat x, y;
    return fstatat(folder, a, &x, AT_SYMLINK_NOFOLLOW) == 0 && fstatat(folder, b, &y, AT_SYMLINK_NOFOLLOW) == 0 &&
           x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

int vorn_os_link_in(int folder, const char *from, const char *to)
{
    // Linked under a temporary name first: a failed link leaves an older file of that name.
    char temporary[512];
    if (snprintf(temporary, sizeof temporary, "%s.tmp", to) >= (int)sizeof temporary) {
        errno = ENAMETOOLONG;
        return 0;
    }
    unlinkat(folder, temporary, 0);
    if (linkat(folder, from, folder, temporary, 0) != 0)
        return 0;
    if (renameat(folder, temporary, folder, to) == 0)
        return 1;
    int error = errno;
    unlinkat(folder, temporary, 0);
    errno = error;
    return 0;
}

void vorn_os_close(int descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
}

static volatile sig_atomic_t quit_signal, quit_at_once;

static void on_quit_signal(int number)
{
    if (quit_signal || quit_at_once) {
        signal(number, SIG_DFL);  // the shutdown itself hangs or takes too long: end now
        raise(number);
        return;
    }
    quit_signal = number;
}

void vorn_os_catch_quit_signals(void)
{
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_quit_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
}

void vorn_os_quit_signals_at_once(int on) { quit_at_once = on; }

int vorn_os_quit_signalled(void) { return quit_signal; }
