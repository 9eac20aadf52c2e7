"""The record-mode key hook's DOSBox tests again under DOSSHIM, in each of its modes."""

import unittest

import dosbox
import test_recording_hook

RecordingHookUnderIndosStack, RecordingHookUnderAll = dosbox.shim_variants(test_recording_hook.RecordingHookTest)
RecordingIntoLineReadsUnderIndosStack, RecordingIntoLineReadsUnderAll = dosbox.shim_variants(
    test_recording_hook.RecordingIntoLineReads)


if __name__ == "__main__":
    unittest.main()
