"""Recording against TARGET again under DOSSHIM ALL: InDOS set during every
call, INT 28h in console waits, so the record blocks and the popup's
captures get DOS there; the long line with its capture likewise."""

import unittest

import dosbox
import test_recording

(RecordingTargetUnderAll,) = dosbox.shim_variants(test_recording.RecordingTarget, modes=("ALL",))
(RecordingLongLineUnderAll,) = dosbox.shim_variants(test_recording.RecordingLongLine, modes=("ALL",))


if __name__ == "__main__":
    unittest.main()
