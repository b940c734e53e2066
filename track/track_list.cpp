// track/track_list.cpp
#include "track/track_list.h"
#include <cstring>

// Answers which track is chosen and what a track is called, from two parallel arrays bounded by
// track_choice.count; missing lists, a null id or no match give null.
const char **track_ids = nullptr;
const char **track_names = nullptr;
menu_choice track_choice = {"Track", nullptr, 0, 0, {-1, -1, -1, -1}};

const char *track_choice_id(void)
{
    if (!track_ids || track_choice.current < 0 || track_choice.current >= track_choice.count)
        return nullptr;
    return track_ids[track_choice.current];
}

const char *track_name_of(const char *id)
{
    for (int i = 0; id && track_ids && track_names && i < track_choice.count; i++)
        if (strcmp(track_ids[i], id) == 0)
            return track_names[i];
    return nullptr;
}
