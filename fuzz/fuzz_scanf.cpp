// fuzz/fuzz_scanf.cpp: the formatted reader over text, with every directive the readers use.
#include "core/stream.h"
#include "fuzz/fuzz_env.h"

// Runs one fixed series of formats over the text for up to 64 rounds, each call starting where the
// last one stopped.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_put("fz.txt", data, size);
    stream *s = stream_open("@fz.txt", "rb");
    if (!s)
        return 0;
    char word[1024], hash[2], chars[8];
    int i = 0, n = 0;
    short h = 0;
    float f = 0;
    double d = 0;
    long double e = 0;
    for (int round = 0; round < 64; round++) {
        int got = stream_scanf(s, " %1[#]%*[^\n]", hash);
        got |= stream_scanf(s, "%d %f %lf %Lf %n", &i, &f, &d, &e, &n);
        got |= stream_scanf(s, "%i %x %o %hd", &i, &i, &i, &h);
        got |= stream_scanf(s, "%1023s %7c", word, chars);
        got |= stream_scanf(s, " \"%1023[^\"]\"", word);
        got |= stream_scanf(s, "ct03 %d%%", &i);
        // OR keeps the sign bit, so got is negative if any of the six calls was. Only then is a
        // byte read: at the end of the file that stops the loop, elsewhere it skips one byte.
        if (got < 0 && stream_getc(s) < 0)
            break;
    }
    stream_close(s);
    return 0;
}
