// editor/editor_workers.h: a brush's passes over the rows of its window shared among a few
// threads. The work is cut into the same pieces whatever the number of threads and every piece
// is computed alone, so the results do not depend on how many threads there are.
#pragma once

constexpr int EDITOR_MAX_WORKERS = 4;
constexpr int EDITOR_PIECE_ROWS = 32;  // rows of a window a piece of work takes
extern int editor_worker_count;  // threads a pass uses, 1..EDITOR_MAX_WORKERS (0: as many cores)

// Calls piece(p, worker, context) for every p of 0 .. pieces - 1, each once, on the calling
// thread and up to editor_worker_count - 1 others (worker 0 .. count - 1, so each can keep its
// own buffers); returns when every piece is done.
void editor_workers_run(int pieces, void (*piece)(int p, int worker, void *context), void *context);
// The number of workers the next run may use.
int editor_workers_available(void);
