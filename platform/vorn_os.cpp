// platform/vorn_os.cpp: the POSIX and XDG stand-ins for the shell and runtime services.
#include "platform/vorn_os.h"
#include "platform/vorn_log.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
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
        return 0;
    }
    int status;
    waitpid(pid, &status, 0);  // xdg-open hands the folder to the file manager and returns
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
