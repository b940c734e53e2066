// tests/race/series_fixture.h: a series held in the test's own arrays.
#pragma once
#include "race/series.h"
#include <cstring>

inline void series_fixture(series *s, series_event *events, int event_count, int opponents)
{
    memset(s, 0, sizeof *s);
    memset(events, 0, sizeof(series_event) * (size_t)event_count);
    s->events = events;
    s->event_count = event_count;
    s->opponents = opponents;
}
