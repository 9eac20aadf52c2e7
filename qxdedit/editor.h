// The editor from start to end: display choice, the menu loop, and the clean screen it leaves.
#pragma once

namespace qxdedit {

// `argument`: the first word of the command line ("" when none); one
// beginning with M or m asks for the mono display.
void editor_main(const char* argument);

}  // namespace qxdedit
