// Messages of the acquisition: the same numbers in every testing program.
//
// Thread messages go to the acquisition thread (PostThreadMessage to its id);
// WM_FRAME_READY goes to the window the thread was handed as m_hNotifyWnd.
// WM_SAMPLE_READ comes only from the in-process "FPG1:" driver, which posts it
// straight to the thread's queue; no other process can post into our queues.
#pragma once

#define WM_SAMPLE_READ 0x69A           // driver: a frame is ready in the data ports
#define WM_SAMPLE_START 0x69B          // main dialog: program the board and run (1, 1)
#define WM_SAMPLE_STOP 0x69C           // main dialog: reset the channels and stop (1, 1)
#define WM_SAMPLE_REARM 0x69D          // main dialog, after each handled frame (0, 0)
#define WM_SAMPLE_GAIN_UP 0x6D0        // gain + 1 up to the gain limit
#define WM_SAMPLE_GAIN_DOWN 0x6D1      // gain - 1, never below 2
#define WM_SAMPLE_DELAY_UP 0x6D2       // delay + 10 points
#define WM_SAMPLE_DELAY_DOWN 0x6D3     // delay - 10 points
#define WM_SAMPLE_THRESHOLD_UP 0x6D4   // threshold + 32 while below 2048
#define WM_SAMPLE_THRESHOLD_DOWN 0x6D5 // threshold - 32 while above 64
#define WM_FRAME_READY 0x7E9           // thread -> m_hNotifyWnd: a processed frame (1, 0)
