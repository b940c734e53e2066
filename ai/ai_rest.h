// ai/ai_rest.h: where a computer rider that is done racing comes to rest: beside the racing
// lines of its way on, apart from the riders done before it and reached past them.
#pragma once

struct bike;

// Finished, or still riding when the results were made final: it races no more.
int ai_done_racing(const bike *b);
// The rider eases off along its path and lays the rest of it to a spot of its own (below):
// at its finish, and for a rider done without finishing at its next line.
void ai_rest_begin(bike *b);

// At the finish, after the slowdown: picks the rider's spot and lays the rest of its path
// there, easing aside of the lines and slowing to a stop. No spot found (none free, or none
// reached past the riders before): the path stays.
void ai_rest_plan(bike *b);
// Every half second, a rider done racing without a spot looks for one again from where it is.
void ai_rest_retry(bike *b);
// 1 when the rider has reached its spot; it is then held there, brakes on and a foot down.
int ai_rest_hold(bike *b);
