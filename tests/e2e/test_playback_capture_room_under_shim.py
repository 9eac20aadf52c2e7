"""The capture room under DOSSHIM: the scan of the list, the room kept and
the comparisons with InDOS set during every call and DOS calls nested in
interrupts."""

import dosbox
import test_playback_capture_room

CaptureRoomUnderIndosStack, CaptureRoomUnderAll = dosbox.shim_variants(test_playback_capture_room.CaptureRoom)

if __name__ == "__main__":
    import unittest

    unittest.main()
