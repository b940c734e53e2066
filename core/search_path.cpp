// core/search_path.cpp: the search folders, path joining, "@" renames and the user folder.
#include "core/search_path.h"
#include "core/console.h"
#include "core/mem.h"
#include "platform/vorn_log.h"
#include "platform/vorn_os.h"
#include "qv_build.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

// Finds the folders the game reads from and turns "@" paths into paths in the user folder. The
// list is built on the first search_path_get and holds the user folder, when known, ahead of
// QV_HOME or the installation folder. Functions that need the user folder go through
// search_path_user_folder, which forces that build. The list owns its texts, so pointers handed
// out last until search_path_reset.
int search_path_count = -1;

static const int MAX_FOLDERS = 2;
static const char *folders[MAX_FOLDERS];
// Shares its text with folders[0], so reset frees it once, through the list.
static const char *user_folder;  // folders[0] when the user folder is known, else null

char *path_join(const char *first, const char *second)
{
    if (!first || !second)
        return nullptr;
    size_t n = strlen(first) + strlen(second);
    char *out = (char *)mem_alloc(n + 1);
    char *w = out;
    for (const char *part : {first, second})
        for (const char *r = part; *r; r++) {
            char c = *r == '\\' ? '/' : *r;
            // The check looks at what was already written, so it also covers the seam: "a/" and
            // "/b" give "a/b".
            if (c == '/' && w > out && w[-1] == '/')
                continue;
            *w++ = c;
        }
    *w = 0;
    return out;
}

int path_name_is_safe(const char *name)
{
    if (!name || !name[0] || name[0] == '/' || strpbrk(name, "\\:"))
        return 0;
    for (const char *part = name; *part;) {
        size_t n = strcspn(part, "/");
        // Only a component that is exactly ".." is refused; "a..b" passes.
        if (n == 2 && part[0] == '.' && part[1] == '.')
            return 0;
        part += n;
        while (*part == '/')
            part++;
    }
    return 1;
}

static int holds_data(const std::string &folder)
{
    const char *other;
    FILE *f = vorn_os_open_read((folder + "/zzzz.qva").c_str(), "rb", &other);
    if (f)
        fclose(f);
    return f != nullptr;
}

char *search_path_install_folder(const char *program_folder)
{
    std::string beside = program_folder;
    while (beside.size() > 1 && beside.back() == '/')
        beside.pop_back();
    if (holds_data(beside))
        return path_join(beside.c_str(), "/");
    // Each leading "../" of the installed data folder takes one folder off the program's.
    std::string base = beside, rest = QV_DATA_FROM_PROGRAM;
    // If the data folder were "../share/x", a program in "/opt/bin" would look in "/opt/share/x".
    while (rest.compare(0, 3, "../") == 0 && base.find('/') != std::string::npos) {
        base.erase(base.rfind('/'));
        rest.erase(0, 3);
    }
    std::string installed = base + "/" + rest;
    if (holds_data(installed))
        return path_join(installed.c_str(), "/");
    return path_join(beside.c_str(), "/");
}

static void search_path_build(void)
{
    // Set before anything is found, so a list that stays empty still counts as built and is not
    // tried again on each call.
    search_path_count = 0;
    char buffer[1024];
    if (vorn_os_user_data_folder(buffer, sizeof buffer)) {
        user_folder = path_join(buffer, "/Qorvane/");
        folders[search_path_count++] = user_folder;
    }
    // An empty QV_HOME would make the root folder a search folder (and index the whole disk).
    const char *home = getenv("QV_HOME");
    if (home && home[0]) {
        folders[search_path_count++] = path_join(home, "/");
    } else if (vorn_os_program_file(buffer, 260)) {
        // Backslashes become slashes first, so that the search for the last slash finds the end of
        // the folder.
        for (char *c = buffer; *c; c++)
            if (*c == '\\')
                *c = '/';
        char *slash = strrchr(buffer, '/');
        if (slash) {
            slash[1] = 0;
            folders[search_path_count++] = search_path_install_folder(buffer);
        }
    }
}

const char *search_path_get(int i)
{
    if (search_path_count < 0)
        search_path_build();
    if (i < 0 || i >= search_path_count)
        return nullptr;
    return folders[i];
}

void search_path_reset(void)
{
    for (int i = 0; i < search_path_count; i++)
        free((void *)folders[i]);
    search_path_count = -1;
    user_folder = nullptr;
}

const char *search_path_user_folder(void)
{
    // Called only to make sure the list, and with it user_folder, has been built.
    search_path_get(0);
    return user_folder;
}

// "@rest" is the user folder followed by rest; 0 when the result would not fit (a cut path
// would name a different file).
static int rename_path(const char *path, char *out)
{
    if (path[0] != '@') {
        if (strlen(path) > (size_t)PATH_MAX_LENGTH)
            return 0;
        strcpy(out, path);
        return 1;
    }
    const char *folder = search_path_user_folder();
    // An unknown user folder yields an empty path and success here; user_path turns that into 0,
    // while file_rename passes the empty path on.
    if (!folder) {
        out[0] = 0;
        return 1;
    }
    if (strlen(folder) + strlen(path + 1) > (size_t)PATH_MAX_LENGTH)
        return 0;
    strcpy(out, folder);
    strcat(out, path + 1);
    return 1;
}

int file_rename(const char *from, const char *to)
{
    char from_path[PATH_MAX_LENGTH + 1], to_path[PATH_MAX_LENGTH + 1];
    if (!from || !to || !rename_path(from, from_path) || !rename_path(to, to_path))
        return 0;
    return vorn_os_rename(from_path, to_path);
}

int user_path(const char *path, char out[PATH_MAX_LENGTH + 1])
{
    if (!path || !rename_path(path, out))
        return 0;
    return out[0] != 0;
}

int path_create_folders(const char *path)
{
    size_t n = strlen(path);
    char *prefix = (char *)mem_alloc(n + 1);
    memcpy(prefix, path, n + 1);
    int ok = 1;
    // Starting at 1 skips a leading "/". For "/a/b/c" this makes "/a" and "/a/b" but not "c",
    // which has no slash after it.
    for (size_t i = 1; i < n; i++) {
        if (prefix[i] != '/' || prefix[i - 1] == '/')
            continue;
        prefix[i] = 0;
        // Each result replaces the one before, so the deepest folder alone decides the return
        // value.
        ok = vorn_os_make_folder(prefix);
        prefix[i] = '/';
    }
    free(prefix);
    return ok;
}

int user_folder_create(void)
{
    const char *folder = search_path_user_folder();
    // The user folder's path ends in "/", so its own last component is created too.
    return folder ? path_create_folders(folder) : 0;
}

void user_folder_name_log(void)
{
    const char *folder = search_path_user_folder();
    if (!folder)
        return;
    user_folder_create();
    // The log's naming message, passed as an argument so the folder is never a format.
    std::string naming = std::string("VORN_LOGFILE=") + folder + "lastlog.txt";
    vorn_log("%s", naming.c_str());
}

int user_folder_open(void)
{
    const char *folder = search_path_user_folder();
    if (!folder) {
        console_print("There is no user folder to open: neither XDG_DATA_HOME nor HOME is set\n");
        return 0;
    }
    user_folder_create();
    size_t n = strlen(folder);
    char *path = (char *)mem_alloc(n + 1);
    memcpy(path, folder, n + 1);
    // Trailing slashes are trimmed, but a lone "/" is kept.
    while (n > 1 && path[n - 1] == '/')
        path[--n] = 0;
    int opened = vorn_os_open_folder(path);
    if (!opened && errno == ENOENT)
        console_printf("Can't open the folder '%.900s': xdg-open is not installed (it comes with xdg-utils)\n", path);
    else if (!opened && errno)
        console_printf("Can't open the folder '%.900s': xdg-open can't be started: %s\n", path, strerror(errno));
    else if (!opened)
        console_printf("Can't open the folder '%.900s': xdg-open found no program to show it\n", path);
    free(path);
    return opened;
}

int user_folder_check(void)
{
    const char *folder = search_path_user_folder();
    if (!folder)
        return 1;
    // Cleared so that a failure which sets no errno is reported as EIO below rather than with a
    // stale reason.
    errno = 0;
    if (user_folder_create() && vorn_os_folder_writable(folder))
        return 1;
    // Taken before the printing, which may itself change errno.
    const char *why = strerror(errno ? errno : EIO);
    fprintf(stderr, "Can't write in the user folder '%s': %s; nothing will be saved\n", folder, why);
    console_printf("Can't write in the user folder '%.900s': %s; nothing will be saved\n", folder, why);
    return 0;
}
