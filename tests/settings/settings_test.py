"""The settings table as the filter prints it (`vesko-gpu --settings`): its form, that it
names every key the source reads, and that the README shows it. ctest sets VESKO_GPU;
run by hand, the test takes build/vesko-gpu of the source tree."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FILTER = os.environ.get("VESKO_GPU") or os.path.join(SOURCE, "build", "vesko-gpu")
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
import settings_table  # noqa: E402

# A key as the source defines it: a row of the settings table. The filter reads a
# setting only through its row (Params has no reader by name), so these are the keys
# it reads.
KEY_READ = re.compile(r'\b(?:number|boolean|string)_setting\(\s*"([a-z0-9-]+)"')


def run(*args):
    return subprocess.run([FILTER, *args], capture_output=True, text=True, timeout=60)


def source_keys():
    keys = {}
    for folder, _, files in os.walk(os.path.join(SOURCE, "src")):
        for name in files:
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    for key in KEY_READ.findall(f.read()):
                        keys.setdefault(key, os.path.relpath(path, SOURCE))
    return keys


class SettingsTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        result = run("--settings")
        assert result.returncode == 0, result.stderr
        cls.table = json.loads(result.stdout)
        cls.keys = [s["key"] for s in cls.table["settings"]]

    def test_rows_are_whole(self):
        self.assertEqual(len(self.keys), len(set(self.keys)), "a key is listed twice")
        effects = {e["effect"]: e for e in self.table["effects"]}
        python_type = {"number": (int, float), "boolean": bool, "string": str}
        for s in self.table["settings"]:
            with self.subTest(key=s["key"]):
                self.assertIn(s["type"], python_type)
                self.assertIsInstance(s["default"], python_type[s["type"]])
                if s["type"] == "number":
                    self.assertNotIsInstance(s["default"], bool)
                    low, high = s["range"]
                    self.assertLess(low, high)
                    if "limits" in s:
                        limit_low, limit_high = s["limits"]
                        self.assertTrue(limit_low is None or limit_low <= low, "range below the limits")
                        self.assertTrue(limit_high is None or high <= limit_high, "range above the limits")
                if "choices" in s:
                    self.assertIn(s["default"], s["choices"])
                self.assertTrue(s["meaning"])
                self.assertEqual(effects[s["effect"]]["group"], s["group"])
        for e in self.table["effects"]:
            with self.subTest(effect=e["effect"]):
                switch = self.table["settings"][self.keys.index(e["switch"])]
                self.assertEqual((switch["type"], switch["default"], switch["effect"]),
                                 ("boolean", False, e["effect"]))

    def test_one_sided_and_two_sided_limits_are_shown(self):
        rows = {s["key"]: s for s in self.table["settings"]}
        self.assertEqual(rows["white-balance"]["limits"], [0, None])
        self.assertEqual(rows["bleach-bypass"]["limits"], [-64, 64])
        self.assertEqual(rows["bloom-amount"]["limits"], [-16384, 16384])
        self.assertNotIn("limits", rows["exposure"])

    def test_every_key_the_source_reads_is_listed(self):
        read = source_keys()
        self.assertTrue(read, "no key found in src/: the pattern no longer matches the source")
        missing = {key: path for key, path in read.items() if key not in self.keys}
        self.assertEqual(missing, {}, "keys read in src/ but missing from the table")

    def test_readme_shows_the_table(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        wanted = settings_table.replace_table(readme, settings_table.table(self.table))
        self.assertEqual(readme, wanted, "README's settings table is stale: run scripts/settings_table.py --write")


class TableScript(unittest.TestCase):
    """scripts/settings_table.py run as a user runs it."""

    def check(self, readme):
        return subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "settings_table.py"), "--check",
                               readme, FILTER], capture_output=True, text=True, timeout=60)

    def test_check_passes_on_the_readme_and_fails_on_a_stale_copy(self):
        readme = os.path.join(SOURCE, "README.md")
        result = self.check(readme)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        with tempfile.TemporaryDirectory() as folder:
            stale = os.path.join(folder, "README.md")
            shutil.copyfile(readme, stale)
            with open(stale, encoding="utf-8") as f:
                text = f.read()
            with open(stale, "w", encoding="utf-8") as f:
                f.write(text.replace("| `exposure` | 0 |", "| `exposure` | 1 |"))
            result = self.check(stale)
            self.assertEqual(result.returncode, 1)
            self.assertIn("the settings table differs", result.stderr)


class InformationOptions(unittest.TestCase):
    def test_options_print_and_succeed(self):
        for option, start in (("--help", "Usage: vesko-gpu "), ("--version", "vesko-gpu "),
                              ("--settings", '{"settings": [')):
            with self.subTest(option=option):
                result = run(option)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertTrue(result.stdout.startswith(start), result.stdout[:80])

    def test_a_file_of_an_option_name_is_given_with_its_folder(self):
        result = run("./--settings")
        self.assertEqual(result.returncode, 1)
        self.assertIn("Failed to read init JSON file ./--settings", result.stderr)


if __name__ == "__main__":
    unittest.main()
