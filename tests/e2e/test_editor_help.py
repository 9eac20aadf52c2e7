"""The editor's help screens in DOSBox: the main bar's three pages and the
Data, File and Special help boxes, each copied by SNAPSHOT and compared
cell for cell with the editor on the simulated PC, with a screenshot of
each in the artefacts folder."""

import unittest

from editor_session import ScreenComparison, keys, reference_screen, run_session


class HelpScreens(ScreenComparison, unittest.TestCase):
    def test_the_main_pages_and_the_menu_help_boxes_match_the_simulated_pc(self):
        steps = [
            ("main-page-1", keys("h")),
            ("main-page-2", keys("Return")),
            ("main-page-3", keys("space")),
            ("main-bar", keys("Down")),
            ("data-help", keys("d", "h")),
            ("file-help", keys("Escape", "Escape", "f", "h")),
            ("special-help", keys("Escape", "Escape", "s", "h")),
            (None, keys("Escape", "Escape", "x", "y")),
        ]
        _, _, shots = run_session([], "", steps, "help")
        for name, (screen, typed) in shots.items():
            with self.subTest(snapshot=name):
                self.assert_same_screen(name, screen, reference_screen([], typed))
        pages = [shots[f"main-page-{n}"][0] for n in (1, 2, 3)]
        self.assertEqual(len(set(pages)), 3, "each page is a screen of its own")


if __name__ == "__main__":
    unittest.main()
