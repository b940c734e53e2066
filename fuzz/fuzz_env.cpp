// fuzz/fuzz_env.cpp
#include "fuzz/fuzz_env.h"
#include "core/stream.h"
#include "gfx/gl_ext.h"
#include "platform/vorn_window.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

// Gives a harness process its own throwaway folder tree under /tmp and points the game's
// environment at it, so that each input becomes a plain file opened through an "@" name.
// fuzz_setup has to run first: it fills both strings, and with user_folder still empty fuzz_put
// would write relative to the working directory. An input holding several files is cut up by
// fuzz_split, and seed runs copy what the game wrote out of the tree with fuzz_keep_seed.
static std::string temp_dir, user_folder;

static void remove_temp_dir(void)
{
    std::error_code ec;
    if (!temp_dir.empty())
        std::filesystem::remove_all(temp_dir, ec);
}

void fuzz_setup(int flags)
{
    char pattern[] = "/tmp/qvfuzz.XXXXXX";
    if (!mkdtemp(pattern)) {
        perror("mkdtemp");
        exit(2);
    }
    temp_dir = pattern;
    // Registered once the folder exists, so the exit(2) calls below and a seed run's exit(0)
    // remove it too.
    atexit(remove_temp_dir);
    std::filesystem::create_directories(temp_dir + "/xdg/Qorvane");
    std::filesystem::create_directories(temp_dir + "/home");
    user_folder = temp_dir + "/xdg/Qorvane/";
    setenv("XDG_DATA_HOME", (temp_dir + "/xdg").c_str(), 1);
    setenv("QV_HOME", (flags & FUZZ_GAME_DATA) ? QV_FUZZ_DATA_DIR : (temp_dir + "/home").c_str(), 1);
    setenv("VORN_LOGFILE", "/dev/null", 1);
    unsetenv("VORN_OPTIONS");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (flags & FUZZ_GL) {
        static window *w = vorn_gl_open("Qorvane", 64, 64, 24, 0, 16, 0, 0);
        if (!w) {
            fprintf(stderr, "fuzz: no OpenGL window (is DISPLAY set?)\n");
            exit(2);
        }
        gl_extensions_init();
    }
}

const std::string &fuzz_user_folder(void) { return user_folder; }

std::string fuzz_put(const char *name, const uint8_t *data, size_t size)
{
    std::string path = user_folder + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) {
        perror(path.c_str());
        exit(2);
    }
    // With no bytes the data pointer may be null; the file is still made, empty.
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
    return std::string("@") + name;
}

void fuzz_remove(const char *name)
{
    std::error_code ec;
    std::filesystem::remove(user_folder + name, ec);
}

void fuzz_split(const uint8_t *data, size_t size, fuzz_part *parts, int count)
{
    size_t at = 0;
    for (int i = 0; i < count; i++) {
        parts[i] = {data + at, 0, 0};
        // Too few bytes for a length: at stays put, so this part and all later ones are absent.
        // With 10 bytes starting 03 00 00 00, part 0 takes bytes 4 to 6, at becomes 7, and 7 + 4 >
        // 10 ends it.
        if (at + 4 > size)
            continue;
        // The top byte is widened before its shift; as an int, 128 or more would turn negative and
        // spoil the 0xffffffff test.
        size_t n = data[at] | data[at + 1] << 8 | data[at + 2] << 16 | (size_t)data[at + 3] << 24;
        at += 4;
        if (n == 0xffffffffu)
            continue;
        if (n > size - at)
            n = size - at;
        parts[i] = {data + at, n, 1};
        at += n;
    }
}

const char *fuzz_seed_folder(void)
{
    const char *folder = getenv("QV_FUZZ_SEED_OUT");
    return folder && *folder ? folder : nullptr;
}

void fuzz_keep_seed(const char *path, const char *name)
{
    stream *s = stream_open(path, "rb");
    if (!s) {
        fprintf(stderr, "fuzz: no '%s' to keep as a seed\n", path);
        exit(2);
    }
    std::filesystem::create_directories(fuzz_seed_folder());
    std::string out = std::string(fuzz_seed_folder()) + "/" + name;
    FILE *f = fopen(out.c_str(), "wb");
    char buffer[65536];
    for (int n; f && (n = stream_read(s, buffer, sizeof buffer)) > 0;)
        fwrite(buffer, 1, n, f);
    if (f)
        fclose(f);
    stream_close(s);
}
