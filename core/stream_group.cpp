// core/stream_group.cpp: several files replaced as one, across a crash at any step.
#include "core/stream_group.h"
#include "core/search_path.h"
#include "core/stream.h"
#include "platform/vorn_os.h"
#include <cerrno>
#include <filesystem>
#include <string>

static const int NAME_SIZE = 256;

static std::string in_folder(const char *folder, const char *name) { return std::string(folder) + "/" + name; }

// Must match the suffix the temporaries were written under: "a.txt" waits as "a.txt.tmp" in the
// same folder, so one rename puts it in place.
static std::string temporary_of(const char *name) { return std::string(name) + ".tmp"; }

static void remove_temporaries(int fd, const char *const *files, int count)
{
    for (int i = 0; i < count; i++)
        vorn_os_remove_in(fd, temporary_of(files[i]).c_str());
}

// A temporary that is a whole regular file, now on the disk.
static int synced(int fd, const char *name)
{
    std::string temporary = temporary_of(name);
    // The kind check gives the caller no reason to print, so ENOENT is set here for its console
    // line.
    if (vorn_os_kind_in(fd, temporary.c_str()) != VORN_OS_FILE) {
        errno = ENOENT;
        return 0;
    }
    return vorn_os_sync_in(fd, temporary.c_str());
}

// The empty marker, on the disk with the folder's entries, so the temporaries count as saved.
static int marker_written(int fd, const char *marker)
{
    int m = vorn_os_create_new(fd, marker);
    if (m < 0)
        return 0;
    // The error is taken before the close, which may overwrite errno, and put back for the caller
    // to report.
    int ok = vorn_os_sync(m), error = errno;
    vorn_os_close(m);
    errno = error;
    return ok && vorn_os_sync(fd);
}

// Every temporary still there goes over its file; 0 after a console line for each that can't.
static int rename_all(const char *folder, int fd, const char *const *files, int count)
{
    int ok = 1;
    for (int i = 0; i < count; i++) {
        std::string temporary = temporary_of(files[i]);
        // A missing temporary counts as done, which lets the same list be run again after a cut:
        // with "a" already renamed and "b.tmp" still waiting, a second run moves just "b".
        if (vorn_os_kind_in(fd, temporary.c_str()) != VORN_OS_FILE)
            continue;  // put in place before the cut
        if (!vorn_os_replace_in(fd, temporary.c_str(), files[i])) {
            stream_save_failed(in_folder(folder, files[i]).c_str(), errno);
            ok = 0;
        }
    }
    return ok;
}

// The marker decides which way a cut goes. For files "a" and "b", "a.tmp" and "b.tmp" are synced
// first, then the marker is made, then both are renamed, the folder is synced and the marker
// removed. A cut before the marker leaves both old files, and stream_group_tidy clears the
// temporaries; a cut after it is completed by stream_group_finish. The caller must have written
// and closed every temporary before this call.
int stream_group_commit(const char *folder, const char *const *files, int count, const char *marker)
{
    char name[NAME_SIZE];
    int fd = stream_save_folder(in_folder(folder, marker).c_str(), name, sizeof name);
    if (fd < 0) {
        stream_save_failed(in_folder(folder, files[0]).c_str(), errno);
        return 0;
    }
    // A folder where a file goes would stop its rename after the marker: found out before.
    for (int i = 0; i < count; i++) {
        int fits = vorn_os_kind_in(fd, files[i]) != VORN_OS_FOLDER;
        if (!fits)
            errno = EISDIR;
        if (!fits || !synced(fd, files[i])) {
            stream_save_failed(in_folder(folder, files[i]).c_str(), errno);
            remove_temporaries(fd, files, count);
            vorn_os_close(fd);
            return 0;
        }
    }
    if (!marker_written(fd, marker)) {
        stream_save_failed(in_folder(folder, marker).c_str(), errno);
        // The marker goes before the temporaries: left behind with part of them gone, it would
        // have stream_group_finish replace just the rest.
        vorn_os_remove_in(fd, marker);
        remove_temporaries(fd, files, count);
        vorn_os_close(fd);
        return 0;
    }
    // From here a failure keeps the marker and the remaining temporaries, so stream_group_finish
    // can try again.
    int ok = rename_all(folder, fd, files, count);
    // The renames must be on the disk before the marker goes, or a cut could lose both the marker
    // and a rename.
    if (ok && !vorn_os_sync(fd)) {
        stream_save_failed(in_folder(folder, files[0]).c_str(), errno);
        ok = 0;
    }
    if (ok)
        vorn_os_remove_in(fd, marker);
    vorn_os_close(fd);
    return ok;
}

int stream_group_finish(const char *folder, const char *const *files, int count, const char *marker)
{
    std::string at = in_folder(folder, marker);
    char real[PATH_MAX_LENGTH + 1];
    std::error_code ec;
    // Looked up by path first, because stream_save_folder would make a missing folder;
    // symlink_status does not follow a link at the marker's name.
    if (!user_path(at.c_str(), real) || !std::filesystem::is_regular_file(std::filesystem::symlink_status(real, ec)))
        return 1;  // no commit was cut short (a folder or link of that name is none)
    char name[NAME_SIZE];
    int fd = stream_save_folder(at.c_str(), name, sizeof name);
    if (fd < 0) {
        stream_save_failed(in_folder(folder, files[0]).c_str(), errno);
        return 0;
    }
    // A failed rename skips the sync and keeps the marker for the next call.
    int ok = rename_all(folder, fd, files, count) && vorn_os_sync(fd);
    if (ok)
        vorn_os_remove_in(fd, marker);
    vorn_os_close(fd);
    return ok;
}

void stream_group_discard(const char *folder, const char *const *files, int count)
{
    char name[NAME_SIZE];
    int fd = count > 0 ? stream_save_folder(in_folder(folder, files[0]).c_str(), name, sizeof name) : -1;
    if (fd < 0)
        return;
    remove_temporaries(fd, files, count);
    vorn_os_close(fd);
}

void stream_group_tidy(const char *folder, const char *const *files, int count, const char *marker)
{
    char real[PATH_MAX_LENGTH + 1];
    std::error_code ec;
    if (count < 1 || !user_path(folder, real) || !std::filesystem::is_directory(std::filesystem::symlink_status(real, ec)))
        return;
    char name[NAME_SIZE];
    int fd = stream_save_folder(in_folder(folder, files[0]).c_str(), name, sizeof name);
    if (fd < 0)
        return;
    // With the marker present the temporaries belong to a commit still to be finished, so they
    // stay; a null marker means there is none to wait for.
    if (!marker || vorn_os_kind_in(fd, marker) == VORN_OS_NOTHING)
        for (int i = 0; i < count; i++) {
            std::string temporary = temporary_of(files[i]);
            if (vorn_os_kind_in(fd, temporary.c_str()) == VORN_OS_FILE)
                vorn_os_remove_in(fd, temporary.c_str());
        }
    vorn_os_close(fd);
}

int stream_put_in_place(const char *path)
{
    char name[NAME_SIZE];
    int fd = stream_save_folder(path, name, sizeof name);
    if (fd < 0) {
        stream_save_failed(path, errno);
        return 0;
    }
    const char *const files[] = {name};
    // Bytes first, then the rename, then the folder entry; each step runs when the one before
    // succeeded, so errno is that of the step that failed.
    int ok = synced(fd, name) && vorn_os_replace_in(fd, temporary_of(name).c_str(), name) && vorn_os_sync(fd);
    if (!ok) {
        stream_save_failed(path, errno);
        remove_temporaries(fd, files, 1);
    }
    vorn_os_close(fd);
    return ok;
}
