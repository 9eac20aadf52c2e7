"""The actual-screens file under DOSSHIM: the copy's file work with InDOS set
during every call and DOS calls nested in interrupts."""

import dosbox
import test_playback_options

ActualScreensUnderIndosStack, ActualScreensUnderAll = dosbox.shim_variants(test_playback_options.ActualScreens)

if __name__ == "__main__":
    import unittest

    unittest.main()
