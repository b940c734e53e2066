// tools/qv_data_main.cpp: qv-data --out FOLDER [--digest-source FILE] [--loose] [--icons FOLDER]
// Makes the game data into FOLDER/zzzz.qva (and, with --loose, as loose files under
// FOLDER/loose for looking at), and the desktop icons. Same input, same bytes, every run.
#include "core/ripemd160.h"
#include "tools/archive_pack.h"
#include "tools/content.h"
#include "qv_build.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// The command line is read in full before anything is made; then come the icons, the content, the
// archive, the loose files and the digest source. A failed step ends the run with status 1, so
// output from earlier steps may already be on disk. The digest is taken from the packed bytes in
// memory, not read back from the written file.
static const size_t DIGEST_SPAN = 1048576;  // the start-up check hashes the first MiB

static int write_digest_source(const std::vector<uint8_t> &archive, const char *path)
{
    ripemd160_state state;
    ripemd160_init(&state);
    // A shorter archive is hashed whole. The limit also keeps the length within an int.
    ripemd160_update(&state, archive.data(), (int)std::min(archive.size(), DIGEST_SPAN));
    ripemd160_final(&state);
    // A 160-bit digest is 40 hex digits, plus the terminating zero.
    char hex[41];
    digest_to_hex(state.digest, hex);
    std::string text = std::string("// Made by qv-data: the digest of the first MiB of zzzz.qva.\n"
                                   "#include \"core/startup_check.h\"\n\n"
                                   "const char *data_digest_expected(void) { return \"") +
                       hex + "\"; }\n";
    // Rewritten only when it changes, so an unchanged archive does not relink everything.
    FILE *old = fopen(path, "rb");
    if (old) {
        // One byte more than the new text, so that an old file that merely starts with it reads as
        // longer and counts as changed.
        std::string before(text.size() + 1, '\0');
        size_t n = fread(before.data(), 1, before.size(), old);
        fclose(old);
        if (n == text.size() && before.compare(0, n, text) == 0)
            return 1;
    }
    FILE *f = fopen(path, "wb");
    if (!f || fwrite(text.data(), 1, text.size(), f) != text.size()) {
        fprintf(stderr, "qv-data: can't write '%s'\n", path);
        if (f)
            fclose(f);
        return 0;
    }
    // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
    // write.
    return fclose(f) == 0;
}

static const int ICON_SIZES[] = {48, 128, 256};

static void usage(FILE *to)
{
    fprintf(to, "usage: qv-data --out FOLDER [OPTION]...\n"
                "Makes the game data of Qorvane into FOLDER/zzzz.qva.\n"
                "  --out FOLDER            where zzzz.qva goes\n"
                "  --digest-source FILE    write the C++ source of the archive's start-up digest\n"
                "  --loose                 also every file loose under FOLDER/loose\n"
                "  --icons FOLDER          the desktop icons, FOLDER/qorvane-48.png, -128.png, -256.png\n"
                "  --help                  show this list and end\n"
                "  --version               show the version and end\n");
}

static int write_file(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    int ok = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and an error on closing also makes the result
    // 0.
    if (f && fclose(f) != 0)
        ok = 0;
    if (!ok)
        fprintf(stderr, "qv-data: can't write '%s'\n", path.c_str());
    return ok;
}

int main(int argc, char **argv)
{
    const char *out = nullptr, *digest_source = nullptr, *icons = nullptr;
    int loose = 0;
    for (int i = 1; i < argc; i++) {
        // Acts as soon as it is met, so it works without --out, though an unknown argument before
        // it ends the run first.
        if (!strcmp(argv[i], "--help")) {
            usage(stdout);
            return 0;
        }
        if (!strcmp(argv[i], "--version")) {
            printf("qv-data (Qorvane) %s\n", QV_VERSION);
            return 0;
        }
        // An option that lacks its value falls through to the usage text and status 1. Whatever
        // follows is taken as the value, so "--out --loose" names a folder "--loose".
        if (!strcmp(argv[i], "--out") && i + 1 < argc)
            out = argv[++i];
        else if (!strcmp(argv[i], "--digest-source") && i + 1 < argc)
            digest_source = argv[++i];
        else if (!strcmp(argv[i], "--icons") && i + 1 < argc)
            icons = argv[++i];
        else if (!strcmp(argv[i], "--loose"))
            loose = 1;
        else {
            usage(stderr);
            return 1;
        }
    }
    if (!out) {
        usage(stderr);
        return 1;
    }
    for (int size : ICON_SIZES)
        if (icons && !write_file(data_format("%s/qorvane-%d.png", icons, size), content_icon_png(size)))
            return 1;
    data_set set;
    content_make_all(&set);
    // The digest and the printed size come from this buffer, while archive_write below is handed
    // the set itself. The set must not change in between, or the digest could describe other bytes
    // than the file's.
    std::vector<uint8_t> archive = archive_pack(&set);
    std::string folder = out;
    if (!archive_write(&set, folder + "/zzzz.qva"))
        return 1;
    if (loose && !data_set_write_loose(&set, folder + "/loose"))
        return 1;
    if (digest_source && !write_digest_source(archive, digest_source))
        return 1;
    printf("qv-data: %zu files, %zu bytes in %s/zzzz.qva\n", set.files.size(), archive.size(), out);
    return 0;
}
