"""The plugin as any frei0r host sees it, loaded here directly: its information, its
parameters (the plugin's own, then the settings table's rows in order, with the table's
defaults as 0..1 positions), the rules for a host's writes over a look, and the README's
list of the parameters."""
import contextlib
import ctypes
import os
import sys
import tempfile
import unittest

import hosts

sys.path.insert(0, os.path.join(hosts.SOURCE, "scripts"))
import frei0r_parameters  # noqa: E402


class PluginInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("author", ctypes.c_char_p),
                ("plugin_type", ctypes.c_int), ("color_model", ctypes.c_int),
                ("frei0r_version", ctypes.c_int), ("major_version", ctypes.c_int),
                ("minor_version", ctypes.c_int), ("num_params", ctypes.c_int),
                ("explanation", ctypes.c_char_p)]


class ParamInfo(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("type", ctypes.c_int),
                ("explanation", ctypes.c_char_p)]


@contextlib.contextmanager
def stderr_lines():
    """What the plugin writes on file descriptor 2 meanwhile, as a list of lines."""
    lines = []
    with tempfile.TemporaryFile() as sink:
        saved = os.dup(2)
        os.dup2(sink.fileno(), 2)
        try:
            yield lines
        finally:
            os.dup2(saved, 2)
            os.close(saved)
            sink.seek(0)
            lines.extend(sink.read().decode().splitlines())


FILTER_TYPE, RGBA8888 = 0, 1
FREI0R_TYPES = {0: "bool", 1: "double", 4: "string"}


class Plugin(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.plugin = ctypes.CDLL(os.path.join(hosts.PLUGIN_DIR, "vesko.so"))
        cls.plugin.f0r_construct.restype = ctypes.c_void_p
        cls.plugin.f0r_destruct.argtypes = [ctypes.c_void_p]
        cls.plugin.f0r_get_param_value.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
        cls.plugin.f0r_set_param_value.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
        cls.settings = {"settings": hosts.settings_table()}
        cls.index = {name: i for i, (name, _) in
                     enumerate(frei0r_parameters.parameters(cls.settings))}

    def instance(self):
        made = self.plugin.f0r_construct(4, 2)
        self.addCleanup(self.plugin.f0r_destruct, made)
        return made

    def get(self, instance, name):
        value = ctypes.c_double()
        self.plugin.f0r_get_param_value(instance, ctypes.byref(value), self.index[name])
        return value.value

    def set(self, instance, name, value):
        if isinstance(value, str):
            text = ctypes.c_char_p(value.encode())
            self.plugin.f0r_set_param_value(instance, ctypes.byref(text), self.index[name])
        else:
            self.plugin.f0r_set_param_value(instance, ctypes.byref(ctypes.c_double(value)),
                                            self.index[name])

    def test_information_and_parameters_follow_the_table(self):
        info = PluginInfo()
        self.plugin.f0r_get_plugin_info(ctypes.byref(info))
        self.assertEqual((info.name, info.plugin_type, info.color_model),
                         (b"vesko", FILTER_TYPE, RGBA8888))
        found = []
        for index in range(info.num_params):
            param = ParamInfo()
            self.plugin.f0r_get_param_info(ctypes.byref(param), index)
            found.append((param.name.decode(), FREI0R_TYPES[param.type]))
        self.assertEqual(found, frei0r_parameters.parameters(self.settings))

    def test_parameters_start_at_the_tables_defaults_as_positions(self):
        instance = self.instance()
        for row in self.settings["settings"]:
            with self.subTest(row["key"]):
                index = self.index[row["key"]]
                param = ParamInfo()
                self.plugin.f0r_get_param_info(ctypes.byref(param), index)
                if row["type"] == "string":
                    value = ctypes.c_char_p()
                    self.plugin.f0r_get_param_value(instance, ctypes.byref(value), index)
                    self.assertEqual(value.value.decode(), row["default"])
                elif row["type"] == "boolean":
                    self.assertEqual(self.get(instance, row["key"]), float(row["default"]))
                else:
                    at = hosts.position(row, row["default"])
                    self.assertEqual(self.get(instance, row["key"]), at)
                    self.assertTrue(0 <= at <= 1, at)
                    # The host's control shows 0..1: the explanation gives the real units.
                    low, high = row["frei0r"]
                    self.assertTrue(param.explanation.decode().endswith(
                        f"; 0 to 1 is {low:g} to {high:g}, default {row['default']:g} at {at:g}"),
                        param.explanation)

    def test_a_hosts_writes_over_a_look(self):
        # mono-grain sets contrast 1.3 (position 0.65 of 0..2), grain-saturation 0 and
        # no-aberration; it leaves exposure... at 0.1 and fade-color alone.
        instance = self.instance()
        self.set(instance, "look", "mono-grain")
        contrast = hosts.row("contrast")
        steps = [
            # (what the host writes, contrast then shown)
            ("nothing yet: the look's value shows", None, 0.65),
            ("the default gives it to the look", 0.5, 0.65),
            ("the look's own value changes nothing", 0.65, 0.65),
            ("another value overrides the look", 0.8, 0.8),
            ("NaN changes nothing", float("nan"), 0.8),
            ("an infinity changes nothing", float("-inf"), 0.8),
            ("the default again: back to the look", 0.5, 0.65),
        ]
        with stderr_lines() as said:
            for name, written, shown in steps:
                with self.subTest(name):
                    if written is not None:
                        self.set(instance, "contrast", written)
                    self.assertAlmostEqual(self.get(instance, "contrast"), shown, places=12)
            self.set(instance, "contrast", float("nan"))  # as a host writes it on every frame
        self.assertEqual(said, ["vesko frei0r plugin: contrast: NaN is refused; the value in effect stays",
                                "vesko frei0r plugin: contrast: an infinite value is refused; "
                                "the value in effect stays"])
        # A switch and a number the look sets, written at their defaults.
        self.set(instance, "no-aberration", 0.0)
        self.set(instance, "grain-saturation", hosts.position(hosts.row("grain-saturation"), 0.3))
        self.assertEqual(self.get(instance, "no-aberration"), 1.0)
        self.assertEqual(self.get(instance, "grain-saturation"), 0.0)
        # Another look: what the host did not override follows it.
        self.set(instance, "look", "clean-grade")
        self.assertAlmostEqual(self.get(instance, "contrast"),
                               hosts.position(contrast, hosts.look_params("clean-grade")["contrast"]),
                               places=12)

    def test_own_units(self):
        # The same rules, with every number in the setting's own units both ways.
        instance = self.instance()
        self.set(instance, "look", "mono-grain")
        self.set(instance, "own-units", 1.0)
        for written, shown in [(None, 1.3), (1.6, 1.6), (1.0, 1.3)]:
            if written is not None:
                self.set(instance, "contrast", written)
            self.assertAlmostEqual(self.get(instance, "contrast"), shown, places=12)
        self.set(instance, "frame-rate", 25.0)
        self.assertEqual(self.get(instance, "frame-rate"), 25.0)

    def test_readme_lists_the_parameters(self):
        with open(os.path.join(hosts.SOURCE, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        wanted = frei0r_parameters.replace_listing(readme,
                                                   frei0r_parameters.listing(self.settings))
        self.assertEqual(readme, wanted,
                         "README's frei0r parameters are stale: run scripts/frei0r_parameters.py --write")


if __name__ == "__main__":
    unittest.main()
