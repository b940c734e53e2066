// core/file_index.cpp: every loose file of the search folders and every ".qva" archive member,
// sorted by name, then by priority; built once per run.
#include "core/file_index.h"
#include "core/helpers.h"
#include "core/console.h"
#include "core/heap_sort.h"
#include "core/mem.h"
#include "core/search_path.h"
#include "platform/vorn_os.h"
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

growable_array file_index;
int file_index_ready;
// The entries in the order of their names without regard to letter case, then in index
// order: track loads ask for hundreds of names (and for texture variants that do not exist),
// and a scan of thousands of entries each was most of a load's time.
static int *by_letters;

static const char **file_index_names;
static int indexed_folders;  // the search folders the index was built over

static const int ARCHIVE_LINE_MAX = 1023;  // bytes of a header line with its "\n"

static char *text_copy(const char *text, size_t n)
{
    char *copy = (char *)mem_alloc(n + 1);
    memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

static int file_index_compare(const void *a, const void *b)
{
    const file_index_entry *x = (const file_index_entry *)a, *y = (const file_index_entry *)b;
    int order = strcmp(x->name, y->name);  // plain bytes: upper case before lower case
    if (order)
        return order;
    return (x->priority > y->priority) - (x->priority < y->priority);
}

// A name that would lead a path out of its folder is left out of the index, so nothing found
// or written through it (a track's learned lines, for one) lands outside the data or user folder.
static int name_refused(const char *name, const char *container)
{
    if (path_name_is_safe(name))
        return 0;
    console_printf("Data file '%.400s' in '%.400s' left out: its name leaves the folder\n", name,
                   container);
    return 1;
}

// Takes name (a text_copy).
static void file_index_add(const char *container, char *name, int offset, int size, int priority)
{
    file_index_entry e = {container, name, offset, size, priority};
    if (!growable_array_append(&file_index, &e))
        free(name);  // without memory the entry is left out
}

// path has no trailing "/"; rel is the name of that folder relative to its search folder
// ("" for the search folder itself). chain holds the folders being entered, so a link back
// to one of them is not followed for ever.
static void file_index_add_folder(const std::string &path, const std::string &rel, int priority,
                                  std::vector<fs::path> &chain)
{
    std::error_code ec;
    fs::path here = fs::canonical(path, ec);
    if (ec)
        return;
    for (const fs::path &p : chain)
        if (p == here)
            return;
    chain.push_back(here);
    fs::directory_iterator it(path, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (entry == "." || entry == "..")
            continue;
        std::string full = path + "/" + entry;
        std::string name = rel.empty() ? entry : rel + "/" + entry;
        std::error_code sec;
        fs::file_status st = fs::status(full, sec);
        if (sec || st.type() == fs::file_type::not_found)
            continue;
        if (st.type() == fs::file_type::directory) {
            file_index_add_folder(full, name, priority, chain);
            continue;
        }
        uintmax_t size = fs::file_size(full, sec);
        if (sec || name_refused(name.c_str(), full.c_str()))
            continue;
        file_index_add(text_copy(full.data(), full.size()), text_copy(name.data(), name.size()), 0,
                       size > (uintmax_t)INT_MAX ? INT_MAX : (int)size, priority);
    }
    chain.pop_back();
}

// One header line into line: 1 with its length (line end included) when it ends in "\n"
// within ARCHIVE_LINE_MAX bytes, 0 at the end of the file or for a longer line.
static int archive_read_line(FILE *f, char *line, int *length)
{
    int n = 0;
    for (;;) {
        int c = getc(f);
        if (c == EOF)
            return 0;
        line[n++] = (char)c;
        if (c == '\n')
            break;
        if (n >= ARCHIVE_LINE_MAX)
            return 0;
    }
    line[n - 1] = 0;
    *length = n;
    return 1;
}

// The members of one archive; a bad archive adds nothing.
static void archive_read(const char *container, int priority)
{
    const char *other;
    FILE *f = vorn_os_open_read(container, "rb", &other);
    if (!f)
        return;
    int first = file_index.count;
    int64_t header = 0, data_at = 0;  // data_at: where the next member begins behind the header
    int good = 0;
    char line[ARCHIVE_LINE_MAX + 1];
    int length;
    while (archive_read_line(f, line, &length)) {
        header += length;
        char *rest;
        long size = strtol(line, &rest, 10);
        if (rest == line) {
            good = strcmp(line, "-") == 0;
            break;
        }
        // A negative or oversized member would read outside the archive.
        if (size < 0 || size > INT_MAX || data_at > INT_MAX)
            break;
        if (*rest)
            rest++;  // exactly one separator
        std::string name;
        for (const char *c = rest; *c; c++)
            if (*c != '/' || name.empty() || name.back() != '/')
                name += *c;
        // A refused member still takes its bytes, so the members after it keep their places.
        if (!name_refused(name.c_str(), container))
            file_index_add(container, text_copy(name.data(), name.size()), (int)data_at, (int)size,
                           priority);
        data_at += size;
    }
    if (good) {
        int64_t file_size = fseek(f, 0, SEEK_END) == 0 ? (int64_t)ftell(f) : -1;
        for (int i = first; i < file_index.count && good; i++) {
            file_index_entry *e = (file_index_entry *)growable_array_at(&file_index, i);
            int64_t offset = header + e->offset;
            if (offset + e->size > file_size || offset > INT_MAX) {
                good = 0;
                break;
            }
            e->offset = (int)offset;
        }
    }
    if (!good) {
        // The members appended are the last entries; their names were copied for them.
        for (int i = first; i < file_index.count; i++)
            free((void *)((file_index_entry *)growable_array_at(&file_index, i))->name);
        file_index.count = first;
    }
    fclose(f);
}


int file_index_build(void)
{
    if (file_index_ready)
        return 1;
    file_index_ready = 1;
    growable_array_create(&file_index, sizeof(file_index_entry));
    int folder_count = 0;
    for (const char *folder; (folder = search_path_get(folder_count)); folder_count++) {
        std::string path = folder;
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        std::vector<fs::path> chain;
        file_index_add_folder(path, "", folder_count, chain);
    }
    indexed_folders = folder_count;
    heap_sort(file_index.data, file_index.count, sizeof(file_index_entry), file_index_compare);

    int loose = file_index.count, ordinal = folder_count;
    for (int i = 0; i < loose; i++) {
        const file_index_entry *e = (const file_index_entry *)growable_array_at(&file_index, i);
        if (strlen(e->name) > 4 && ends_with(e->name, ".qva"))
            archive_read(e->container, ordinal++);
    }
    heap_sort(file_index.data, file_index.count, sizeof(file_index_entry), file_index_compare);

    const char **names = (const char **)malloc(sizeof(char *) * (file_index.count + 1));
    if (!names)
        return 0;
    int n = 0;
    for (int i = 0; i < file_index.count; i++) {
        const char *name = ((const file_index_entry *)growable_array_at(&file_index, i))->name;
        if (n == 0 || strcmp(names[n - 1], name) != 0)
            names[n++] = name;
    }
    names[n] = nullptr;
    file_index_names = names;
    return 1;
}

void file_index_free(void)
{
    if (!file_index_ready)
        return;
    for (int i = 0; i < file_index.count; i++) {
        file_index_entry *e = (file_index_entry *)growable_array_at(&file_index, i);
        free((void *)e->name);
        if (e->priority < indexed_folders)
            free((void *)e->container);  // an archive's members share the archive's own path
    }
    growable_array_free(&file_index);
    free(by_letters);
    by_letters = nullptr;
    free((void *)file_index_names);
    file_index_names = nullptr;
    file_index_ready = 0;
}

const char *const *file_index_list(void)
{
    file_index_build();
    static const char *const none[] = {nullptr};
    return file_index_names ? file_index_names : none;
}


static int compare_letters(const char *a, const char *b)
{
    for (;; a++, b++) {
        unsigned char x = (unsigned char)*a, y = (unsigned char)*b;
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y || !x)
            return (int)x - (int)y;
    }
}

static const char *entry_name(int i) { return ((const file_index_entry *)growable_array_at(&file_index, i))->name; }

// The entries of one name (any letter case) follow each other in by_letters, in index order.
static int named_run(const char *key, int from)
{
    return from >= 0 && from < file_index.count && compare_letters(entry_name(by_letters[from]), key) == 0
               ? by_letters[from]
               : -1;
}

// Where key's run begins in by_letters, or -1.
static int run_start(const char *key)
{
    int lo = 0, hi = file_index.count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (compare_letters(entry_name(by_letters[mid]), key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return named_run(key, lo) >= 0 ? lo : -1;
}

const file_index_entry *file_index_find_nth(const char *name, int n, int *gzip)
{
    file_index_build();
    if (!by_letters && file_index.count > 0) {
        by_letters = (int *)mem_alloc(sizeof(int) * file_index.count);
        for (int i = 0; i < file_index.count; i++)
            by_letters[i] = i;
        std::sort(by_letters, by_letters + file_index.count, [](int a, int b) {
            int c = compare_letters(entry_name(a), entry_name(b));
            return c != 0 ? c < 0 : a < b;
        });
    }
    if (!by_letters || n < 0)
        return nullptr;
    std::string twin = std::string(name) + ".gz";
    int p = run_start(name), q = run_start(twin.c_str());
    // Both runs merged in index order, as a scan of the index would meet them.
    for (;;) {
        int plain = p >= 0 ? named_run(name, p) : -1, packed = q >= 0 ? named_run(twin.c_str(), q) : -1;
        if (plain < 0 && packed < 0)
            return nullptr;
        int pick_plain = plain >= 0 && (packed < 0 || plain < packed);
        if (n-- == 0) {
            *gzip = !pick_plain;
            return (const file_index_entry *)growable_array_at(&file_index, pick_plain ? plain : packed);
        }
        if (pick_plain)
            p++;
        else
            q++;
    }
}

const file_index_entry *file_index_find(const char *name, int *gzip)
{
    return file_index_find_nth(name, 0, gzip);
}
