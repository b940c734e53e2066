// tools/content_lines.cpp: the racing lines that computer riders start from on a fresh
// install. They were learned by the game itself from gate drivers riding each track at three
// paces in qv-ride (see docs/computer-riders.md), and are kept gzip-compressed in tools/lines/.
#include "tools/content.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static const char *const LINE_TRACKS[] = {"testfield", "rabbithill"};
static const char *const LINE_FILES[] = {"lines_novice", "lines_amateur", "lines_expert"};

// The build names the folder: __FILE__ is relative under a compiler cache or a
// reproducible build's path map, and qv-data runs from the build folder.
static std::string lines_folder(void) { return QV_LINES_FOLDER; }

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
                // Data without the shipped lines would start every rider from nothing.
                fprintf(stderr, "qv-data: no racing lines in '%s'\n", source.c_str());
                exit(1);
            }
            // Already compressed: the game opens the ".gz" twin of "lines_novice" and inflates it.
            data_set_add(set, std::string(track) + "/" + name + ".gz", bytes.data(), bytes.size());
        }
}
