// The blockout mask editor: the tester marks cells on the live screen, which
// show in the highlight attribute while marked.
#pragma once

#include "script/blockout_mask.h"

namespace engine {

// Edits `mask` over the live screen (at most capture_room_columns() columns).
// With `enable_areas` the marked cells are the compared ones; otherwise
// they are the blocked ones and the rest is compared. False when the tester
// cancelled with Esc; the screen is as it was either way. Stays resident
// only with the optional part (platform/image.h).
bool mask_editor(script::blockout_mask& mask, bool enable_areas);

}  // namespace engine
