// frontend/capture.h: the screenshot key and the raw video frames of "--record-video".
#pragma once
#include <cstdio>

extern int screenshot_next;       // the next screenshot's number; 0 until the first of the run
extern FILE *capture_video_out;   // where video frames go; null means standard output

int screenshot_save(void);        // 1 when "@screenshot%03d.png" was written
int capture_video_frame_write(void);  // 1 when a frame went out; 0 when skipped
