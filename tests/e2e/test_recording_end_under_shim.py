"""The end of a recording at the prompt again under DOSSHIM: InDOS set
during every call and calls nested in interrupts, then all of it with INT 28h
in console waits. The shell's own wait for its command line is DOSBox's
either way, so the copy must go from there as it does without the shim."""

import unittest

import dosbox
import test_recording_end

(RecordingEndsAtThePromptUnderIndosStack,
 RecordingEndsAtThePromptUnderAll) = dosbox.shim_variants(test_recording_end.RecordingEndsAtThePrompt)


if __name__ == "__main__":
    unittest.main()
