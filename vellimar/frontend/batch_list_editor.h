// The batch list editor: the scripts of the current directory on the
// left, the list being edited on the right; F10 saves it, Esc drops it.
#pragma once

namespace frontend {

// Edits the list named by file_name; the caller has built pick_list with the scripts.
void batch_list_editor();

}  // namespace frontend
