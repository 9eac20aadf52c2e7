// The script editor as a child program.
#include "vellimar/frontend/script_editor.h"

#include "vellimar/frontend/menus.h"
#include "vellimar/kernel/dos_services.h"

namespace frontend {

void start_script_editor() {
    // The placeholder of the length byte, the one blank the editor is
    // given, and the CR; the editor's own result is not ours to judge.
    char tail[] = "  \r";
    kernel::run_program(script_editor_program, tail);
    repaint_menus();
}

}  // namespace frontend
