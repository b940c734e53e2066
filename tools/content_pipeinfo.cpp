// tools/content_pipeinfo.cpp: the default exhaust descriptions, one for the two-strokes and
// one for the four-strokes; a skin without a ".pipeinfo" of its own falls back to these.
#include "tools/content.h"

void content_pipeinfo_write(data_set *set)
{
    data_set_add_text(set, "default125.pipeinfo",
                      "# Two-stroke expansion chamber: a short pipe, strong reflections.\n"
                      "# pipe length second_length gain first_tap last_tap\n"
                      "pipe 1.75 0.3 -0.75 0 15\n");
    data_set_add_text(set, "default250f.pipeinfo",
                      "# Four-stroke header and silencer.\n"
                      "# pipe length second_length gain first_tap last_tap\n"
                      "pipe 5 0.9182072 -0.85 0 15\n");
}
