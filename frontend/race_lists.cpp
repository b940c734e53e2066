// frontend/race_lists.cpp
#include "frontend/race_lists.h"

const char **track_ids = nullptr;
const char **track_names = nullptr;
menu_choice track_choice = {"Track", nullptr, 0, 0, {-1, -1, -1, -1}};

const char **demo_paths = nullptr;
const char **demo_names = nullptr;
int demo_count = 0;

const char *demo_path = nullptr;

const char *track_choice_id(void)
{
    if (!track_ids || track_choice.current < 0 || track_choice.current >= track_choice.count)
        return nullptr;
    return track_ids[track_choice.current];
}
