// editor/editor_workers.cpp: threads started for one pass and joined at its end; a thread
// that cannot be started leaves its share to the others.
#include "editor/editor_workers.h"
#include <atomic>
#include <pthread.h>
#include <unistd.h>

int editor_worker_count = 0;

// One pass lives on the caller's stack and is shared by its threads; only next changes while they
// run.
struct worker_pass {
    int pieces;
    void (*piece)(int p, int worker, void *context);
    void *context;
    std::atomic<int> next;
};

struct worker_start {
    worker_pass *pass;
    int worker;
};

// fetch_add hands each number out once, so no piece runs twice. Every worker stops on its first
// number past the end: 3 pieces and 2 workers leave next at 5.
static void take_pieces(worker_pass *pass, int worker)
{
    for (int p; (p = pass->next.fetch_add(1)) < pass->pieces;)
        pass->piece(p, worker, pass->context);
}

static void *worker_main(void *arg)
{
    worker_start *start = (worker_start *)arg;
    take_pieces(start->pass, start->worker);
    return nullptr;
}

int editor_workers_available(void)
{
    int n = editor_worker_count;
    if (n <= 0) {
        long cores = sysconf(_SC_NPROCESSORS_ONLN);
        n = cores > 0 ? (int)cores : 1;
    }
    return n < 1 ? 1 : (n > EDITOR_MAX_WORKERS ? EDITOR_MAX_WORKERS : n);
}

void editor_workers_run(int pieces, void (*piece)(int p, int worker, void *context), void *context)
{
    worker_pass pass = {pieces, piece, context, {0}};
    int workers = editor_workers_available();
    // With no pieces this gives 0 workers: no thread starts and the call returns at once.
    if (workers > pieces)
        workers = pieces;
    pthread_t threads[EDITOR_MAX_WORKERS];
    worker_start starts[EDITOR_MAX_WORKERS];
    int started[EDITOR_MAX_WORKERS] = {0};
    for (int w = 1; w < workers; w++) {
        starts[w] = {&pass, w};
        started[w] = pthread_create(&threads[w], nullptr, worker_main, &starts[w]) == 0;
    }
    // The caller works too, so the pass completes even if no thread could start.
    take_pieces(&pass, 0);
    for (int w = 1; w < workers; w++)
        if (started[w])
            pthread_join(threads[w], nullptr);
}
