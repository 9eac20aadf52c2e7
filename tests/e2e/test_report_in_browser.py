"""The HTML report of a failed run as a real browser shows it (Debian's
chromium, headless, driven through its WebDriver): every picture loads, every
link leads to a place in the page, each flip view turns between the expected
and the actual screen in one place, the rows beside the pictures are diff's
own text, a script that did not play says why, and the page parses as HTML
without an error however odd the bytes of a name."""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

import dosbox
from playback_scripts import QXDTOOL
from runner_scripts import program_folder, run_tool, write_list


# Names with a control code and every byte above 7Fh (two, as a list's line
# holds 79 bytes), and the same shown as code page 437.
ODD_NAMES = [b"\x01" + bytes(range(0x80, 0xC0)) + b".QXD", bytes(range(0xC0, 0x100)) + b".QXD"]
ODD_NAMES_SHOWN = ["\u263a" + bytes(range(0x80, 0xC0)).decode("cp437") + ".QXD",
                   bytes(range(0xC0, 0x100)).decode("cp437") + ".QXD"]
ODD_STEMS = ["5-" + "_" * 65, "6-" + "_" * 64]


def start_browser():
    """A headless chromium under WebDriver, or None and the reason there is none."""
    try:
        from selenium import webdriver
        from selenium.common.exceptions import WebDriverException
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        return None, "python3-selenium is not installed"
    chromium, driver = shutil.which("chromium"), shutil.which("chromedriver")
    if not chromium or not driver:
        return None, "chromium or chromium-driver is not installed"
    options = webdriver.ChromeOptions()
    # As root chromium refuses its sandbox; /dev/shm is small in containers.
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
        options.add_argument(argument)
    options.binary_location = chromium
    try:
        return webdriver.Chrome(service=Service(driver), options=options), ""
    except WebDriverException as error:
        return None, f"chromium does not start: {error.msg}"


class ReportInBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser, why = start_browser()
        if cls.browser is None:
            print(f"skipped: {why}", file=sys.stderr)
            raise unittest.SkipTest(why)
        cls.folder = program_folder("PASS", "TEXT", "CURSOR")
        (cls.folder / "SUITE.QXB").write_bytes(b"PASS.QXD\r\nTEXT.QXD\r\nMISSING.QXD\r\nCURSOR.QXD\r\n" +
                                             b"".join(name + b"\r\n" for name in ODD_NAMES))
        cls.report = pathlib.Path(tempfile.mkdtemp(prefix="qxdtool-report-browser-"))
        dosbox._scratch_roots.append(cls.report)
        status, out, err = run_tool(cls.folder / "SUITE.QXB", "--report", cls.report, "--timeout", 60)
        assert (status, out.splitlines()[-1], err) == (1, "1 passed, 5 failed", ""), (status, out, err)
        # get() returns once the page's load event came, after every picture.
        cls.browser.get((cls.report / "index.html").as_uri())

    @classmethod
    def tearDownClass(cls):
        if cls.browser is not None:
            cls.browser.quit()

    def script(self, text, *arguments):
        return self.browser.execute_script(text, *arguments)

    def test_every_picture_loads_at_its_size(self):
        pictures = self.script("return Array.from(document.images, i => "
                               "[i.getAttribute('src'), i.complete, i.naturalWidth, i.naturalHeight, i.width])")
        # TEXT.QXD and CURSOR.QXD: expected, actual and difference each.
        self.assertEqual(len(pictures), 6, pictures)
        for src, complete, width, height, shown_width in pictures:
            with self.subTest(src=src):
                self.assertTrue((self.report / src).is_file())
                self.assertEqual((complete, width, height, shown_width), (True, 640, 400, 640))

    def test_every_link_leads_to_a_place_in_the_page(self):
        links = self.script("return Array.from(document.links, a => [a.getAttribute('href'), "
                            "a.hash !== '' && a.pathname === location.pathname "
                            "&& document.getElementById(decodeURIComponent(a.hash.slice(1))) !== null])")
        self.assertEqual([href for href, _ in links], ["#1-PASS", "#2-TEXT", "#3-MISSING", "#4-CURSOR"] +
                         ["#" + stem for stem in ODD_STEMS])
        self.assertEqual([found for _, found in links], [True] * 6, links)

    def test_each_flip_view_turns_between_the_two_screens_in_one_place(self):
        from selenium.webdriver.common.by import By
        figures = self.browser.find_elements(By.CSS_SELECTOR, "figure.flip")
        self.assertEqual(len(figures), 2)

        def seen(figure):
            return self.browser.execute_script(
                "const f = arguments[0], v = s => getComputedStyle(f.querySelector(s)).visibility;"
                "const box = s => JSON.stringify(f.querySelector(s).getBoundingClientRect());"
                "return [v('.expected-side'), v('.actual-side'), f.querySelector('.side').textContent,"
                "        box('.expected-side') === box('.actual-side')];", figure)

        for figure in figures:
            self.assertEqual(seen(figure), ["visible", "hidden", "expected", True])
            figure.find_element(By.TAG_NAME, "button").click()
            self.assertEqual(seen(figure), ["hidden", "visible", "actual", True])
            figure.find_element(By.CSS_SELECTOR, "img.actual-side").click()
            self.assertEqual(seen(figure), ["visible", "hidden", "expected", True])

    def test_the_rows_beside_the_pictures_are_diffs_text(self):
        shown = {}
        for stem, script in (("2-TEXT", "TEXT.QXD"), ("4-CURSOR", "CURSOR.QXD")):
            with self.subTest(script=script):
                diff = subprocess.run([str(QXDTOOL), "diff", str(self.folder / script)], capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual((diff.returncode, diff.stderr), (1, ""))
                shown[script] = self.script(f"return document.querySelector('[id=\"{stem}\"] pre.rows').textContent")
                # Without its heading, which the page shows as the section's, and its count line.
                self.assertEqual(shown[script], "".join(diff.stdout.splitlines(keepends=True)[1:-1]))
        self.assertIn("  row 6\n", shown["TEXT.QXD"])

    def test_a_script_that_did_not_play_says_why(self):
        reason = self.script("return document.querySelector('[id=\"3-MISSING\"] p.error').textContent")
        self.assertEqual(reason, f"no such file in {self.folder}")
        for stem, shown in zip(ODD_STEMS, ODD_NAMES_SHOWN):
            heading, reason = self.script("const s = document.getElementById(arguments[0]);"
                                          "return [s.querySelector('h2').textContent, s.querySelector('p.error').textContent]",
                                          stem)
            self.assertEqual(heading, shown + ": cannot open")
            self.assertTrue(reason.startswith("DOS cannot open it: "), reason)
        self.assertEqual(self.script("return Array.from(document.querySelectorAll('pre'))"
                                     ".filter(p => p.textContent === '').length"), 0)


    def test_the_page_parses_without_an_error(self):
        try:
            import html5lib
        except ImportError:
            self.skipTest("python3-html5lib is not installed")
        parser = html5lib.HTMLParser(strict=True)
        parser.parse((self.report / "index.html").read_bytes())
        self.assertEqual(parser.errors, [])


if __name__ == "__main__":
    unittest.main()
