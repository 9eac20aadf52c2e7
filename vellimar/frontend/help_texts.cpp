// The help texts, each a 41-column box (the dialogs' 57) shown at the help area.
#include "vellimar/frontend/help_texts.h"

namespace frontend {

// The menu bar's Record
const char record_help_text[] =
    "`0\xC9\xCD`\x8C Record Help \xCD`\x8C\xBB`m"
    "\xBA  The record function is used to save  \xBA`6\xDB`0`m"
    "\xBA  your keystrokes and capture screen   \xBA`6\xDB`0`m"
    "\xBA  data. These keystrokes can later     \xBA`6\xDB`0`m"
    "\xBA  be played and the saved screen data  \xBA`6\xDB`0`m"
    "\xBA  compared to the current screen data  \xBA`6\xDB`0`m"
    "\xBA  during Playback mode.                \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// The menu bar's Playback
const char playback_help_text[] =
    "`0\xC9\xCD`\x8B Playback Help \xCD`\x8B\xBB`m"
    "\xBA Playback automatically replays keys   \xBA`6\xDB`0`m"
    "\xBA you recorded or entered via the ed-   \xBA`6\xDB`0`m"
    "\xBA itor.  You can enter a file name dir- \xBA`6\xDB`0`m"
    "\xBA ectly or pick a file from the scroll- \xBA`6\xDB`0`m"
    "\xBA ing area.  There are two playback     \xBA`6\xDB`0`m"
    "\xBA modes: data playback and batch play-  \xBA`6\xDB`0`m"
    "\xBA back.  Data playback replays a single \xBA`6\xDB`0`m"
    "\xBA data file.  Batch playback mode re-   \xBA`6\xDB`0`m"
    "\xBA plays a series of data files.  Any    \xBA`6\xDB`0`m"
    "\xBA screen comparison errors which occur  \xBA`6\xDB`0`m"
    "\xBA during playback will be placed in a   \xBA`6\xDB`0`m"
    "\xBA file with the same name as the play-  \xBA`6\xDB`0`m"
    "\xBA back file with an extension of .LOG.  \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// The menu bar's Debug
const char debug_help_text[] =
    "`0\xC9\xCD`\x8C Debug Help \xCD`\x8D\xBB`m"
    "\xBA  Debug mode is used when you want to  \xBA`6\xDB`0`m"
    "\xBA  view the screen comparison errors.   \xBA`6\xDB`0`m"
    "\xBA  You can either run until a screen    \xBA`6\xDB`0`m"
    "\xBA  comparison error occurs or you can   \xBA`6\xDB`0`m"
    "\xBA  view each keystroke before it        \xBA`6\xDB`0`m"
    "\xBA  occurs. The screen errors are marked \xBA`6\xDB`0`m"
    "\xBA  with a flashing attribute. To        \xBA`6\xDB`0`m"
    "\xBA  continue after viewing a screen      \xBA`6\xDB`0`m"
    "\xBA  miscompare press the Space key.      \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// The menu bar's Editors
const char editors_help_text[] =
    "`0\xC9\xCD`\x8B Editor Help \xCD`\x8D\xBB`m"
    "\xBA  The Editors let you create, modify   \xBA`6\xDB`0`m"
    "\xBA  and print test data scripts or batch \xBA`6\xDB`0`m"
    "\xBA  file scripts.                        \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// The menu bar's Exit
const char exit_help_text[] =
    "`0\xC9\xCD`\x8E Exit Help \xCD`\x8C\xBB`m"
    "\xBA  This selection is used if you want   \xBA`6\xDB`0`m"
    "\xBA  to exit Vellimar and return to DOS.  \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// Record menu, Start Recording
const char start_recording_help_text[] =
    "`0\xC9\xCD`\x8A  Start Recording \xCD`\x89\xBB`m"
    "\xBA  Use this function to start           \xBA`6\xDB`0`m"
    "\xBA  recording keystrokes and screens.    \xBA`6\xDB`0`m"
    "\xBA  Each test data script filename must  \xBA`6\xDB`0`m"
    "\xBA  use the extension .QXD. If you       \xBA`6\xDB`0`m"
    "\xBA  don't enter an extension when you    \xBA`6\xDB`0`m"
    "\xBA  enter your filename the extension    \xBA`6\xDB`0`m"
    "\xBA  .QXD will be added automatically.    \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// Record menu, Set Hotkey
const char set_hotkey_help_text[] =
    "`0\xC9\xCD`\x8B  Set Hotkey  \xCD`\x8C\xBB`m"
    "\xBA  Use this function to change the      \xBA`6\xDB`0`m"
    "\xBA  key that brings up the special       \xBA`6\xDB`0`m"
    "\xBA  action popup during recording.       \xBA`6\xDB`0`m"
    "\xBA  If an invalid key combination is     \xBA`6\xDB`0`m"
    "\xBA  choosen, you'll get a beep and the   \xBA`6\xDB`0`m"
    "\xBA  hotkey will go back to its default   \xBA`6\xDB`0`m"
    "\xBA  value of <Left Shift><Left Ctrl>T.   \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// Playback menu, Data File Playback
const char data_file_playback_help_text[] =
    "`0\xC9\xCD`\x88  Data File Playback \xCD`\x88\xBB`m"
    "\xBA  The file name you enter in this mode \xBA`6\xDB`0`m"
    "\xBA  should contain Vellimar data. After  \xBA`6\xDB`0`m"
    "\xBA  the data in the file is played back  \xBA`6\xDB`0`m"
    "\xBA  Vellimar will be done. Any errors    \xBA`6\xDB`0`m"
    "\xBA  detected during the test run will be \xBA`6\xDB`0`m"
    "\xBA  put into a file with the same name   \xBA`6\xDB`0`m"
    "\xBA  as the Data File but an extension of \xBA`6\xDB`0`m"
    "\xBA  .LOG.                                \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// Playback menu, Batch File Playback
const char batch_file_playback_help_text[] =
    "`0\xC9\xCD`\x87  Batch File Playback  \xCD`\x87\xBB`m"
    "\xBA  The file name you enter in this mode \xBA`6\xDB`0`m"
    "\xBA  is a text file containing the name   \xBA`6\xDB`0`m"
    "\xBA  of a number of data files to run.    \xBA`6\xDB`0`m"
    "\xBA  Each data file in the batch file     \xBA`6\xDB`0`m"
    "\xBA  will be run in order.                \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// Playback menu, Set Playback Speed
const char set_playback_speed_help_text[] =
    "`0\xC9\xCD`\x84 Set Playback Speed Help \xCD`\x88\xBB`m"
    "\xBA  This selection will change the       \xBA`6\xDB`0`m"
    "\xBA  speed multiplier for the keystrokes. \xBA`6\xDB`0`m"
    "\xBA  If the speed multiplier is SAME the  \xBA`6\xDB`0`m"
    "\xBA  keys will be fed back in at the      \xBA`6\xDB`0`m"
    "\xBA  same rate they were typed in. Any    \xBA`6\xDB`0`m"
    "\xBA  lesser multiplier and they will be   \xBA`6\xDB`0`m"
    "\xBA  typed in at a slower speed. Any      \xBA`6\xDB`0`m"
    "\xBA  greater multiplier and they will be  \xBA`6\xDB`0`m"
    "\xBA  typed in at a faster rate.           \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// Playback menu, Attribute Checking
const char attribute_checking_help_text[] =
    "`0\xC9\xCD`\x85 Set Attribute Checking  \xCD`\x87\xBB`m"
    "\xBA  This selection will change the       \xBA`6\xDB`0`m"
    "\xBA  attribute checking during screen     \xBA`6\xDB`0`m"
    "\xBA  comparisons. If attribute checking   \xBA`6\xDB`0`m"
    "\xBA  is disabled, only characters will    \xBA`6\xDB`0`m"
    "\xBA  be checked. If attribute checking is \xBA`6\xDB`0`m"
    "\xBA  enabled, both characters and         \xBA`6\xDB`0`m"
    "\xBA  attributes will be checked. The      \xBA`6\xDB`0`m"
    "\xBA  state of attribute checking is not   \xBA`6\xDB`0`m"
    "\xBA  saved. If you want to disable it     \xBA`6\xDB`0`m"
    "\xBA  you must set it each time you start  \xBA`6\xDB`0`m"
    "\xBA  up Vellimar.                         \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// Debug menu, Run Until Error
const char run_until_error_help_text[] =
    "`0\xC9\xCD`\x8A  Run until Error \xCD`\x89\xBB`m"
    "\xBA  In this debug mode all keys and      \xBA`6\xDB`0`m"
    "\xBA  operations are performed until a     \xBA`6\xDB`0`m"
    "\xBA  screen miscomparison occurs. At that \xBA`6\xDB`0`m"
    "\xBA  point the characters that don't      \xBA`6\xDB`0`m"
    "\xBA  compare are indicated by changing    \xBA`6\xDB`0`m"
    "\xBA  their background attribute           \xBA`6\xDB`0`m"
    "\xBA  periodically. When you are done      \xBA`6\xDB`0`m"
    "\xBA  viewing the miscompare press the     \xBA`6\xDB`0`m"
    "\xBA  space key to continue.               \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// Debug menu, Single Step Debug
const char single_step_debug_help_text[] =
    "`0\xC9\xCD`\x88 Single Step Debug  \xCD`\x89\xBB`m"
    "\xBA  In this debug mode all keys and      \xBA`6\xDB`0`m"
    "\xBA  operations are displayed for the     \xBA`6\xDB`0`m"
    "\xBA  user before being acted on. When a   \xBA`6\xDB`0`m"
    "\xBA  screen miscomparison occurs the      \xBA`6\xDB`0`m"
    "\xBA  characters that don't compare are    \xBA`6\xDB`0`m"
    "\xBA  indicated by changing their          \xBA`6\xDB`0`m"
    "\xBA  background attribute periodically.   \xBA`6\xDB`0`m"
    "\xBA  When you are done viewing the        \xBA`6\xDB`0`m"
    "\xBA  miscompare press the space key to    \xBA`6\xDB`0`m"
    "\xBA  continue.                            \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// Editors menu, Data File Editor
const char data_file_editor_help_text[] =
    "`0\xC9\xCD`\x8A Data File Editor \xCD`\x89\xBB`m"
    "\xBA  This selection calls up a special    \xBA`6\xDB`0`m"
    "\xBA  editor that allows you to create,    \xBA`6\xDB`0`m"
    "\xBA  modify and view the test data script \xBA`6\xDB`0`m"
    "\xBA  files.                               \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// Editors menu, Batch File Editor
const char batch_file_editor_help_text[] =
    "`0\xC9\xCD`\x88  Batch File Editor  \xCD`\x88\xBB`m"
    "\xBA  This selection calls up an ASCII     \xBA`6\xDB`0`m"
    "\xBA  editor to allow you to create and    \xBA`6\xDB`0`m"
    "\xBA  modify batch mode playback files.    \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA8`n`0";

// The pick dialog and the batch list editor
const char pick_dialog_help_text[] =
    "`0\xC9\xCD`\x93 Dialog Box Help \xCD`\x91\xBB`m"
    "\xBA  First enter a filename. The filename should not      \xBA`6\xDB`0`m"
    "\xBA  include the DOS extension (the period (.) and the    \xBA`6\xDB`0`m"
    "\xBA  three characters after it. The filename can include  \xBA`6\xDB`0`m"
    "\xBA  a disk drive and a path name if you want it to. You  \xBA`6\xDB`0`m"
    "\xBA  can also choose a filename from the list at the left.\xBA`6\xDB`0`m"
    "\xBA  Use the F3 key to move between the list of files and \xBA`6\xDB`0`m"
    "\xBA  the file selection box. While you're in the list of  \xBA`6\xDB`0`m"
    "\xBA  files you can change your selection using the up/    \xBA`6\xDB`0`m"
    "\xBA  down arrow keys. When the filename you want is       \xBA`6\xDB`0`m"
    "\xBA  highlighted press the ENTER key to move it to the    \xBA`6\xDB`0`m"
    "\xBA  file selection box. After you've entered a valid     \xBA`6\xDB`0`m"
    "\xBA  filename you'll be able to move between the BEGIN    \xBA`6\xDB`0`m"
    "\xBA  and CANCEL buttons using the arrow or TAB keys. When \xBA`6\xDB`0`m"
    "\xBA  the button you want is highlighted press ENTER.      \xBA`6\xDB`0`m"
    "\xC8\xCD`\xB6\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xB8`n`0";

}  // namespace frontend
