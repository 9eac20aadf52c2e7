"""check_layers on the tree itself and on small trees with one fault each."""

import pathlib
import tempfile
import unittest

import check_layers

ROOT = pathlib.Path(__file__).resolve().parents[2]


def make_tree(files):
    """A temporary tree of `files` (path -> text); the caller cleans it up."""
    tmp = tempfile.TemporaryDirectory()
    for path, text in files.items():
        target = pathlib.Path(tmp.name) / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text)
    return tmp


class Layers(unittest.TestCase):
    def test_the_tree_has_no_fault(self):
        self.assertEqual(check_layers.faults(ROOT), [])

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
            ("vellimar/engine/player.cpp", "platform/sim/machine.h", False),
            ("tools/qxdtool/run/runner.cpp", "platform/dos/entry.h", False),
            ("qxdedit/qxdedit_main.cpp", "platform/sim/machine.h", False),
            ("qxdedit/work_area.cpp", "files/file_stream.h", True),
            ("vellimar/kernel/dos_services.h", "files/dos_files.h", True),
            ("vellimar/main/command_line.cpp", "vellimar/engine/player.h", True),
            ("vellimar/engine/player.cpp", "script/records.h", True),
            ("vellimar/vellimar_main.cpp", "vellimar/main/startup.h", True),
            ("vellimar/vellimar_main.cpp", "platform/dos/entry.h", True),
            ("vellimar/engine/player.cpp", "platform/pc.h", True),
        ]
        for source, header, ok in cases:
            with self.subTest(source=source, header=header):
                self.assert_faults({source: f'#include <stdint.h>\n#include "{header}"\n'},
                                   [] if ok else [f"{source} includes {header}: "])

    def test_every_include_form_is_resolved(self):
        # Each names a header the including file may not use.
        cases = [
            ("a path up from the including file", "vellimar/kernel/hooks.cpp", '#include "../engine/player.h"',
             "vellimar/engine/player.h"),
            ("a name beside the including file", "platform/pc.h", '#include "sim/machine.h"', "platform/sim/machine.h"),
            ("angle brackets from the root", "vellimar/kernel/hooks.cpp", "#include <vellimar/engine/player.h>",
             "vellimar/engine/player.h"),
            ("spaces around the hash", "vellimar/kernel/hooks.cpp", ' #  include "vellimar/engine/player.h"',
             "vellimar/engine/player.h"),
            ("the simulated PC from portable code", "script/records.cpp", "#include <platform/sim/machine.h>",
             "platform/sim/machine.h"),
        ]
        for what, source, line, header in cases:
            with self.subTest(what):
                written = line.split("include", 1)[1].strip().strip('"<>')
                self.assert_faults({source: line + "\n", header: ""}, [f"{source} includes {written}: "])

    def test_a_quoted_name_beside_the_file_is_found_there_first(self):
        # recorder.h beside a screen file is the screen layer's own, not the engine's.
        files = {"vellimar/screen/recorder.h": "", "vellimar/engine/recorder.h": "",
                 "vellimar/screen/markup.cpp": '#include "recorder.h"\n'}
        self.assert_faults(files, [])
        del files["vellimar/screen/recorder.h"]
        files["recorder.h"] = ""
        self.assert_faults(files, [])  # from the root: no layer
        files["vellimar/screen/markup.cpp"] = '#include "../engine/recorder.h"\n'
        self.assert_faults(files, ["vellimar/screen/markup.cpp includes ../engine/recorder.h: "])

    def test_each_wrong_link_is_named(self):
        libraries = {
            "vellimar/kernel/CMakeLists.txt": "portable_library(kernel a.cpp)\n",
            "vellimar/kernel/a.cpp": '#include "text/strings.h"\n',
            "vellimar/engine/CMakeLists.txt": "portable_library(engine b.cpp)\n",
            "vellimar/engine/b.cpp": '#include "vellimar/kernel/a.h"\n',
            "text/CMakeLists.txt": "portable_library(text strings.cpp)\n",
            "text/strings.h": "",
            "vellimar/kernel/a.h": "",
            "tools/qxdtool/CMakeLists.txt": "add_library(qxdtool_commands STATIC c.cpp)\n"
                                            "add_executable(qxdtool main.cpp)\n"
                                            "target_link_libraries(qxdtool PRIVATE qxdtool_commands)\n",
            "tools/qxdtool/c.cpp": '#include "text/strings.h"\n',
        }
        cases = [
            ("a link to a library above", "tools/qxdtool/CMakeLists.txt",
             "target_link_libraries(qxdtool_commands PUBLIC text kernel PRIVATE PNG::PNG)\n",
             ["tools/qxdtool/CMakeLists.txt links kernel: vellimar/kernel lies above tools/qxdtool"]),
            ("a call over several lines, after a comment", "vellimar/kernel/CMakeLists.txt",
             "# the kernel\ntarget_link_libraries(kernel PUBLIC\n    text engine)\n",
             ["vellimar/kernel/CMakeLists.txt links engine: vellimar/engine lies above vellimar/kernel"]),
            ("a link kept after its last include went", "vellimar/engine/CMakeLists.txt",
             "target_link_libraries(engine PUBLIC kernel text)\n",
             ["vellimar/engine/CMakeLists.txt links text, but vellimar/engine includes nothing of text"]),
            ("a DOS program linking above its folder", "qxdedit/CMakeLists.txt",
             "add_dos_program(qxdedit OUTPUT Q.EXE SOURCES m.cpp LIBRARIES engine TRANSIENT_LIBRARIES text)\n",
             ["qxdedit/CMakeLists.txt links engine: vellimar/engine lies above qxdedit"]),
            ("links that are used", "vellimar/engine/CMakeLists.txt",
             "target_link_libraries(engine PUBLIC kernel PRIVATE Threads::Threads ${X})\n", []),
        ]
        for what, listfile, call, expected in cases:
            with self.subTest(what):
                files = dict(libraries)
                files[listfile] = files.get(listfile, "") + call
                self.assert_faults(files, expected)

    def test_folders_that_include_each_other_are_named(self):
        files = {"tools/qxdtool/commands.h": "", "tools/qxdtool/accept.cpp": '#include "tools/qxdtool/report/row_diff.h"\n',
                 "tools/qxdtool/report/row_diff.h": "", "tools/qxdtool/cp437.h": "",
                 "tools/qxdtool/report/row_diff.cpp": '#include "../cp437.h"\n'}
        self.assert_faults(files, ["folders include each other: tools/qxdtool, tools/qxdtool/report"])
        # A loop through a third folder is one too; a header that does not exist draws no arrow.
        files["tools/qxdtool/report/row_diff.cpp"] = '#include "tools/qxdtool/run/x.h"\n#include "tools/qxdtool/y.h"\n'
        files["tools/qxdtool/run/x.h"] = '#include "tools/qxdtool/commands.h"\n'
        self.assert_faults(files, ["folders include each other: tools/qxdtool, tools/qxdtool/report, tools/qxdtool/run"])
        files["tools/qxdtool/run/x.h"] = ""
        self.assert_faults(files, [])

    def assert_faults(self, files, expected_starts):
        tmp = make_tree(files)
        with tmp:
            found = check_layers.faults(pathlib.Path(tmp.name))
        self.assertEqual(len(found), len(expected_starts), found)
        for fault, start in zip(sorted(found), sorted(expected_starts)):
            self.assertTrue(fault.startswith(start), fault)


if __name__ == "__main__":
    unittest.main()
