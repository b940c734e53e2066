// frontend/race_lists.cpp
#include "frontend/race_lists.h"

// Empty until the start-up search for demos has filled them.
const char **demo_paths = nullptr;
const char **demo_names = nullptr;
int demo_count = 0;
