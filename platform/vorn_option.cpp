// platform/vorn_option.cpp
#include "platform/vorn_option.h"
#include "platform/vorn_log.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Private copy of VORN_OPTIONS, made at the first look-up and searched by each later one; null
// means it must be read again.
static const char *options_text;

// The text right after "[name:", or null when the key is absent.
static const char *option_find(const char *name)
{
    if (!options_text) {
        const char *env = getenv("VORN_OPTIONS");
        options_text = strdup(env ? env : "");
    }
    char key[64];
    // "[", at most 60 characters of the name, ":" and the terminator take 63 bytes, so a long name
    // is cut but keeps its colon.
    snprintf(key, sizeof key, "[%.60s:", name);
    // With a repeated key, the first group wins.
    const char *at = strstr(options_text, key);
    return at ? at + strlen(key) : nullptr;
}

void vorn_option_reset(void)
{
    free((void *)options_text);
    options_text = nullptr;
}

int vorn_option_get_bool(const char *name, int default_value)
{
    const char *v = option_find(name);
    if (!v)
        return default_value;
    // The "]" is compared too, so "yesterday]" is no yes.
    if (!strncmp(v, "yes]", 4) || !strncmp(v, "on]", 3))
        return 1;
    if (!strncmp(v, "no]", 3) || !strncmp(v, "off]", 4))
        return 0;
    vorn_log("unrecognized setting for %s\n", name);
    return default_value;
}

int vorn_option_get_int(const char *name, int default_value)
{
    const char *v = option_find(name);
    if (!v)
        return default_value;
    char *end;
    long n = strtol(v, &end, 10);
    // Only a value with no leading number gets here: "12abc]" gives 12.
    if (end == v) {
        vorn_log("unrecognized setting for %s\n", name);
        return default_value;
    }
    return (int)n;
}
