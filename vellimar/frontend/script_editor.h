// Running the script editor from the Editors menu.
#pragma once

namespace frontend {

constexpr char script_editor_program[] = "qxdedit.exe";

// Runs the editor from the current directory and waits for it; the menus
// are painted again afterwards, whether it ran or not.
void start_script_editor();

}  // namespace frontend
