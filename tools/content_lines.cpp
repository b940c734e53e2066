// tools/content_lines.cpp: the racing lines that computer riders start from on a fresh
// install. They were learned by the game itself from gate drivers riding each track at three
// paces in qv-ride (see docs/computer-riders.md), and are kept gzip-compressed in tools/lines/.
#include "tools/content.h"
#include <cstdio>
#include <string>
#include <vector>

static const char *const LINE_TRACKS[] = {"testfield", "rabbithill"};
static const char *const LINE_FILES[] = {"lines_novice", "lines_amateur", "lines_expert"};

static std::string lines_folder(void)
{
    std::string here = __FILE__;
    size_t slash = here.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : here.substr(0, slash)) + "/lines/";
}

static int read_whole(const std::string &path, std::vector<uint8_t> *out)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out->insert(out->end(), buffer, buffer + n);
    fclose(f);
    return 1;
}

void content_lines_write(data_set *set)
{
    std::string folder = lines_folder();
    for (const char *track : LINE_TRACKS)
        for (const char *name : LINE_FILES) {
            std::vector<uint8_t> bytes;
            std::string source = folder + track + "/" + name + ".gz";
            if (!read_whole(source, &bytes)) {
                fprintf(stderr, "qv-data: no racing lines in '%s'\n", source.c_str());
                continue;
            }
            // Already compressed: the game opens the ".gz" twin of "lines_novice" and inflates it.
            data_set_add(set, std::string(track) + "/" + name + ".gz", bytes.data(), bytes.size());
        }
}
