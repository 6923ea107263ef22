// The acquisition board's register window: 640 bytes at physical 0x20000000,
// 16-bit registers at byte offsets, reached only through READ_REGISTER_USHORT and
// WRITE_REGISTER_USHORT (the window is a device, not memory: the data ports are
// FIFOs and the writes start and re-arm captures).
#pragma once

#include "platform/base/Win32Types.h"

#define FPGA_PHYSICAL_BASE 0x20000000u
#define FPGA_WINDOW_SIZE 640u

#define FPGA_REG_CONTROL 0x000   // 2 run, 0 stop
#define FPGA_REG_INTERVAL 0x004  // sampling-interval code 0..15
#define FPGA_REG_08 0x008        // value x 1000 / 16.7
#define FPGA_REG_LENGTH 0x00C    // 0: up to 2048 samples, 2: 4096
#define FPGA_REG_DELAY1_HI 0x010 // bits 31..16 of the delay word, written first
#define FPGA_REG_DELAY1_LO 0x014 // bits 15..0
#define FPGA_REG_DELAY2_HI 0x018
#define FPGA_REG_DELAY2_LO 0x01C
#define FPGA_REG_MODE 0x080      // trigger-mode code 0, 6, 7, 8, 9
#define FPGA_REG_VOLTAGE 0x084   // transmit-voltage code 0..4
#define FPGA_REG_GAIN 0x088      // gain code, then gain code + 200
#define FPGA_REG_8C 0x08C        // written 1 whenever the board is programmed
#define FPGA_REG_CH1_RESET 0x208 // 0 resets and re-arms the first channel
#define FPGA_REG_CH1_DATA 0x20C  // data port of the first channel
#define FPGA_REG_CH2_RESET 0x210
#define FPGA_REG_CH2_DATA 0x214

#define FRAME_START_WORD 0xA5A5

// Words of one channel's frame after the two discarded reads: the samples plus
// the 32-bit header (whose low half is the start word) and five trailing words.
#define FPGA_FRAME_EXTRA_WORDS 7
#define FPGA_MAX_SAMPLES 4096
#define FPGA_MAX_FRAME_WORDS (FPGA_MAX_SAMPLES + FPGA_FRAME_EXTRA_WORDS) // 4103

// One channel's frame as a view of its raw buffer: the header word (stored, never
// interpreted) and the first of its samples.
struct FpgaChannelFrame {
    DWORD dwHeader;
    const USHORT* pSamples;
};
