"""The plugin as any frei0r host sees it, loaded here directly: its information, its
parameters (the plugin's own, then the settings table's rows in order, with the values
of the table as defaults) and the README's list of them."""
import ctypes
import os
import sys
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


FILTER_TYPE, RGBA8888 = 0, 1
FREI0R_TYPES = {0: "bool", 1: "double", 4: "string"}


class Plugin(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.plugin = ctypes.CDLL(os.path.join(hosts.PLUGIN_DIR, "vesko.so"))
        cls.plugin.f0r_construct.restype = ctypes.c_void_p
        cls.plugin.f0r_destruct.argtypes = [ctypes.c_void_p]
        cls.plugin.f0r_get_param_value.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
        cls.settings = {"settings": hosts.settings_table()}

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

    def test_parameters_start_at_the_tables_defaults(self):
        instance = self.plugin.f0r_construct(4, 2)
        self.addCleanup(self.plugin.f0r_destruct, instance)
        own = len(frei0r_parameters.OWN)
        for index, row in enumerate(self.settings["settings"], start=own):
            with self.subTest(row["key"]):
                if row["type"] == "string":
                    value = ctypes.c_char_p()
                    self.plugin.f0r_get_param_value(instance, ctypes.byref(value), index)
                    self.assertEqual(value.value.decode(), row["default"])
                else:
                    value = ctypes.c_double()
                    self.plugin.f0r_get_param_value(instance, ctypes.byref(value), index)
                    self.assertEqual(value.value, float(row["default"]))

    def test_readme_lists_the_parameters(self):
        with open(os.path.join(hosts.SOURCE, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        wanted = frei0r_parameters.replace_listing(readme,
                                                   frei0r_parameters.listing(self.settings))
        self.assertEqual(readme, wanted,
                         "README's frei0r parameters are stale: run scripts/frei0r_parameters.py --write")


if __name__ == "__main__":
    unittest.main()
