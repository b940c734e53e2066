// ai/ai_rest.h: where a computer rider that has finished comes to rest: beside the racing
// lines of its way on, apart from the riders that finished before it and reached past them.
#pragma once

struct bike;

// At the finish, after the slowdown: picks the rider's spot and lays the rest of its path
// there, easing aside of the lines and slowing to a stop. No spot found (none free, or none
// reached past the riders before): the path stays.
void ai_rest_plan(bike *b);
// Every half second, a finished rider without a spot looks for one again from where it is.
void ai_rest_retry(bike *b);
// 1 when the rider has reached its spot; it is then held there, brakes on and a foot down.
int ai_rest_hold(bike *b);
