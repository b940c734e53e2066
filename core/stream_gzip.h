// core/stream_gzip.h: inflation of gzip data for reading streams.
#pragma once
#include "core/stream.h"

// At the file's current place: reads the first block, checks the gzip header and starts
// raw inflation of at most s->length compressed bytes. 1 on success.
int stream_gzip_begin(stream *s);
// Up to n inflated bytes into buffer; fewer at the end of the data or when they are damaged.
int stream_gzip_read(stream *s, void *buffer, int n);
void stream_gzip_end(stream *s);
