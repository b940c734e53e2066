// track/lap_structure.cpp
#include "track/lap_structure.h"

// Counts the boundary gates among the first n crossings, using the stored segment totals for whole
// laps instead of walking them.
int race_segments_passed(int n)
{
    if (n <= 0 || timing_gate_count <= 0)
        return 0;
    int boundaries = 0;
    if (n < first_lap_gates || lap_gates <= 0) {
        for (int i = 0; i < n && i < first_lap_gates; i++)
            boundaries += lap_sequence_is_boundary(i);
        return boundaries;
    }
    int q = (n - first_lap_gates) / lap_gates;
    // With first_lap_gates 5 and lap_gates 4, n = 15 gives q = 2 and r = 2, so positions 5 and 6
    // are checked.
    int r = (n - first_lap_gates) % lap_gates;
    for (int i = 0; i < r; i++)
        boundaries += lap_sequence_is_boundary(first_lap_gates + i);
    return first_lap_segments + q * lap_segments + boundaries;
}
