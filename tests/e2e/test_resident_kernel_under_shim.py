"""The resident kernel's DOSBox tests again under DOSSHIM, in each of its modes."""

import unittest

import dosbox
import test_resident_kernel

ResidentKernelUnderIndosStack, ResidentKernelUnderAll = dosbox.shim_variants(test_resident_kernel.ResidentKernelTest)
LaterHookUnderIndosStack, LaterHookUnderAll = dosbox.shim_variants(test_resident_kernel.LaterHookTest)


if __name__ == "__main__":
    unittest.main()
