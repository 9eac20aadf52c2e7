// The shared playback settings, in the resident data because the engine reads them after going resident.
#include "vellimar/engine/settings.h"

#include "platform/image.h"

namespace engine {

operation_mode menu_mode = operation_mode::playback;
uint8_t batch_mode = 0;
debug_mode debug_kind = debug_mode::run_until_error;
speed playback_speed = speed::same;
bool attribute_checking = true;
char file_name[path_capacity];
char noted_directory[path_capacity];
bool need_block = true;
bool debug_flash = false;
OPTIONS_DATA uint16_t settle_ticks;
OPTIONS_DATA bool keep_actual_screens;

}  // namespace engine
