// tools/qv_data_main.cpp: qv-data --out FOLDER [--digest-source FILE] [--loose]
// Makes the game data into FOLDER/zzzz.qva (and, with --loose, as loose files under
// FOLDER/loose for looking at). Same input, same bytes, every run.
#include "core/ripemd160.h"
#include "tools/archive_pack.h"
#include "tools/content.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

static const size_t DIGEST_SPAN = 1048576;  // the start-up check hashes the first MiB

static int write_digest_source(const std::vector<uint8_t> &archive, const char *path)
{
    ripemd160_state state;
    ripemd160_init(&state);
    ripemd160_update(&state, archive.data(), (int)std::min(archive.size(), DIGEST_SPAN));
    ripemd160_final(&state);
    char hex[41];
    digest_to_hex(state.digest, hex);
    std::string text = std::string("// Made by qv-data: the digest of the first MiB of zzzz.qva.\n"
                                   "#include \"core/startup_check.h\"\n\n"
                                   "const char *data_digest_expected(void) { return \"") +
                       hex + "\"; }\n";
    // Rewritten only when it changes, so an unchanged archive does not relink everything.
    FILE *old = fopen(path, "rb");
    if (old) {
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
    return fclose(f) == 0;
}

int main(int argc, char **argv)
{
    const char *out = nullptr, *digest_source = nullptr;
    int loose = 0;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--out") && i + 1 < argc)
            out = argv[++i];
        else if (!strcmp(argv[i], "--digest-source") && i + 1 < argc)
            digest_source = argv[++i];
        else if (!strcmp(argv[i], "--loose"))
            loose = 1;
        else {
            fprintf(stderr, "usage: qv-data --out FOLDER [--digest-source FILE] [--loose]\n");
            return 1;
        }
    }
    if (!out) {
        fprintf(stderr, "usage: qv-data --out FOLDER [--digest-source FILE] [--loose]\n");
        return 1;
    }
    data_set set;
    content_make_all(&set);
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
