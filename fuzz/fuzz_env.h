// fuzz/fuzz_env.h: what every harness shares: a temporary user folder, the game data as the
// installation folder, an optional GL window, and the fuzzer's bytes written as a file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int FUZZ_GAME_DATA = 1;  // QV_HOME is the built data folder (else an empty one)
constexpr int FUZZ_GL = 2;         // a window with an OpenGL context (needs DISPLAY)

// Once per process, before any stream opens.
void fuzz_setup(int flags);
// The user folder, ending in "/".
const std::string &fuzz_user_folder(void);
// Writes the bytes to the user folder under name (folders made); returns "@" + name.
std::string fuzz_put(const char *name, const uint8_t *data, size_t size);
void fuzz_remove(const char *name);
// With QV_FUZZ_SEED_OUT set, a harness writes seeds that the game itself makes (a
// configuration, a recorded demo) instead of fuzzing: this copies "@" path there as name.
const char *fuzz_seed_folder(void);  // null when not asked
void fuzz_keep_seed(const char *path, const char *name);

// Splits the bytes into the parts of a multi-file input: each part is a 4-byte little-endian
// length and that many bytes; a length past the end takes what is left. The length 0xffffffff,
// and every part after the end of the bytes, is an absent file.
struct fuzz_part {
    const uint8_t *data;
    size_t size;
    int present;
};
void fuzz_split(const uint8_t *data, size_t size, fuzz_part *parts, int count);
