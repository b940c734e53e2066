// track/lap_structure.h: the loaded track's lap as the race and the dab read it (gates by
// crossing).
#pragma once
#include "track/timing_gates.h"

// Position of crossing n (n >= 0) in lap_gate_sequence.
inline int lap_sequence_position(int n)
{
    if (n < first_lap_gates || lap_gates <= 0)
        return n;
    return first_lap_gates + (n - first_lap_gates) % lap_gates;
}

inline int lap_sequence_entry(int position)
{
    return lap_gate_sequence && position >= 0 && position < first_lap_gates + lap_gates
               ? lap_gate_sequence[position]
               : 0;
}

inline int lap_sequence_is_boundary(int position)
{
    return lap_sequence_entry(position) < GATE_NOT_BOUNDARY;
}

// The gate that crossing n passes.
inline const timing_gate *lap_gate_of_crossing(int n)
{
    int gate = lap_sequence_entry(lap_sequence_position(n)) % GATE_NOT_BOUNDARY;
    return timing_gates && gate >= 0 && gate < timing_gate_count ? &timing_gates[gate] : nullptr;
}

// Crossing n completes a lap.
inline int lap_crossing_completes_lap(int n)
{
    return lap_gates > 0 && n + 1 >= first_lap_gates && (n + 1 - first_lap_gates) % lap_gates == 0;
}

// Segments (between boundary gates) passed with n crossings; the first lap has its own.
int race_segments_passed(int n);
