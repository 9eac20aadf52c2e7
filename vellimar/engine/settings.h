// The choices that start a playback, left by the front end or the command line and read by the resident engine.
#pragma once

#include <stdint.h>

namespace engine {

enum class operation_mode : uint8_t { record = 0, playback = 1, debug = 2, editors = 4 };
enum class debug_mode : uint8_t { run_until_error = 0, single_step = 1 };
enum class speed : uint8_t { maximum = 0, four_times = 1, two_times = 2, same = 3, half = 4, slow = 5 };

// A DOS path of at most 79 characters and its terminator.
constexpr uint16_t path_capacity = 80;
// A companion name: a path without a directory of its own is based on the
// noted directory (drive, colon, DOS's 64-byte path, a backslash).
constexpr uint16_t companion_name_capacity = path_capacity + 68;

extern operation_mode menu_mode;
extern uint8_t batch_mode;  // 1 while a batch list is played
extern debug_mode debug_kind;
extern speed playback_speed;
extern bool attribute_checking;
// The script or batch list to play, as typed or picked.
extern char file_name[path_capacity];
// The drive and directory current when the operation was chosen ("C:" for
// a root), the base of companion names for paths without a directory.
extern char noted_directory[path_capacity];

// Set by the start action: the player reads a block before its first record.
extern bool need_block;
// Set when the Debug menu started the playback: cells flash, no log is kept.
extern bool debug_flash;

// The options of a headless run (the VELLIMAR variable): a screen
// comparison that does not pass is tried again each tick for up to
// settle_ticks; the live screens of comparisons that did not pass are kept
// in the actual-screens file. In the options' data (platform/image.h),
// which only a playback with options keeps.
extern uint16_t settle_ticks;
extern bool keep_actual_screens;

inline bool is_single_step() { return debug_flash && debug_kind == debug_mode::single_step; }

}  // namespace engine
