"""check_layers on the tree itself and on small trees with one upward include each."""

import pathlib
import tempfile
import unittest

import check_layers

ROOT = pathlib.Path(__file__).resolve().parents[2]


class Layers(unittest.TestCase):
    def test_the_tree_includes_only_downward(self):
        self.assertEqual(check_layers.upward_includes(ROOT), [])

    def test_each_upward_include_is_named(self):
        # file -> the header it includes, and whether that is allowed
        cases = [
            ("vellimar/kernel/hooks.cpp", "vellimar/engine/player.h", False),
            ("vellimar/screen/markup.cpp", "vellimar/kernel/tasks.h", False),
            ("vellimar/engine/player.cpp", "vellimar/main/command_line.h", False),
            ("vellimar/frontend/menus.cpp", "vellimar/main/main_routine.h", False),
            ("script/records.cpp", "text/strings.h", False),
            ("platform/sim/video.cpp", "script/records.h", False),
            ("tools/qxdtool/dump.cpp", "vellimar/engine/comparison.h", False),
            ("qxdedit/editor.cpp", "vellimar/screen/markup.h", False),
            ("qxdedit/work_area.cpp", "vellimar/kernel/dos_services.h", False),
            ("files/dos_files.cpp", "vellimar/kernel/dos_services.h", False),
            ("qxdedit/work_area.cpp", "files/file_stream.h", True),
            ("vellimar/kernel/dos_services.h", "files/dos_files.h", True),
            ("vellimar/main/command_line.cpp", "vellimar/engine/player.h", True),
            ("vellimar/engine/player.cpp", "script/records.h", True),
            ("vellimar/vellimar_main.cpp", "vellimar/main/startup.h", True),
        ]
        for source, header, ok in cases:
            with self.subTest(source=source, header=header), tempfile.TemporaryDirectory() as tmp:
                path = pathlib.Path(tmp) / source
                path.parent.mkdir(parents=True)
                path.write_text(f'#include <stdint.h>\n#include "{header}"\n')
                faults = check_layers.upward_includes(pathlib.Path(tmp))
                if ok:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1)
                    self.assertTrue(faults[0].startswith(f"{source} includes {header}: "), faults[0])


if __name__ == "__main__":
    unittest.main()
