// core/startup_check.cpp: the first call of the game: names the log in the user folder and
// looks for the main data archive this build was made with. Kept apart from the other core
// files: the expected digest comes from the build, which the data tool does not have.
#include "core/startup_check.h"
#include "core/ripemd160.h"
#include "core/search_path.h"
#include "platform/vorn_os.h"
#include <cstdio>
#include <string>

static const int CHECKED_BYTES = 1048576;
static const int PIECE = 256;

// 1 when the file's first MiB (or all of it, when shorter) has the expected digest.
static int archive_matches(const char *path)
{
    const char *other;  // a FIFO there must not hold up the start
    FILE *f = vorn_os_open_read(path, "rb", &other);
    if (!f)
        return 0;
    ripemd160_state state;
    ripemd160_init(&state);
    unsigned char piece[PIECE];
    for (int total = 0; total < CHECKED_BYTES;) {
        int got = (int)fread(piece, 1, PIECE, f);
        if (got <= 0)
            break;
        ripemd160_update(&state, piece, got);
        total += got;
    }
    fclose(f);
    ripemd160_final(&state);
    return digest_matches_hex(data_digest_expected(), state.digest);
}

int startup_data_check(void)
{
    user_folder_name_log();
    for (int i = 0; const char *folder = search_path_get(i); i++)
        if (archive_matches((std::string(folder) + "zzzz.qva").c_str()))
            return 1;
    return 0;
}
