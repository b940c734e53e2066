// tools/content_base.cpp: what every data folder holds, whatever else it has.
#include "tools/content.h"

void content_base_write(data_set *set)
{
    data_set_add_text(set, "qorvane-data.txt",
                      "Qorvane game data, made by qv-data.\n"
                      "Everything here is generated; edit the tool, not the files.\n");
}
