#!/usr/bin/env python3
"""Checks scripts/failed_cases on the logs of a CTest run: a whole run with
a failed case, one that ended inside a case, one that never ran, and a
passing test beside them.

Run it from anywhere: python3 Tests/Project/test_failed_cases.py
"""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def logged(number, name, output, result):
    return (f"{number}/4 Testing: {name}\n{number}/4 Test: {name}\nCommand: \"/bin/{name}\"\n"
            f"Directory: /b\n\"{name}\" start time: Dec 29 19:00 UTC\nOutput:\n"
            "----------------------------------------------------------\n"
            f"{output}<end of output>\nTest time =   0.04 sec\n"
            "----------------------------------------------------------\n"
            f"{result}\n\"{name}\" end time: Dec 29 19:00 UTC\n"
            "----------------------------------------------------------\n\n")


class FailedCases(unittest.TestCase):
    def test_names_each_failed_tests_cases_once_and_the_case_it_ended_in(self):
        whole = ("[ RUN      ] Window.Opens\n[  FAILED  ] Window.Opens (3 ms)\n"
                 "[ RUN      ] Window.Closes\n[       OK ] Window.Closes (1 ms)\n"
                 "[ RUN      ] Web.TimesOut\nWeb.cpp:12: Failure\n[  FAILED  ] Web.TimesOut (9 ms)\n"
                 "[==========] 3 tests ran.\n[  FAILED  ] 2 tests, listed below:\n"
                 "[  FAILED  ] Window.Opens\n[  FAILED  ] Web.TimesOut\n\n 2 FAILED TESTS\n")
        crashed = "[ RUN      ] Prefs.Saves\n[       OK ] Prefs.Saves (1 ms)\n[ RUN      ] Prefs.Loads\n"
        passing = "[ RUN      ] Ok.Case\n[       OK ] Ok.Case (1 ms)\n"
        log = ("Start testing: Dec 29 19:00 UTC\n----------------------------------------------------------\n" +
               logged(1, "Shell.whole", whole, "Test Failed.") + logged(2, "Other", passing, "Test Passed.") +
               logged(3, "Prefs.whole", crashed, "Test Failed.") +
               # CTest logs a test whose executable is missing as passed.
               logged(4, "Gone", "", "Test Passed.") + "End testing: Dec 29 19:01 UTC\n")
        with tempfile.TemporaryDirectory() as build:
            temporary = os.path.join(build, "Testing", "Temporary")
            os.makedirs(temporary)
            with open(os.path.join(temporary, "LastTest.log"), "w") as f:
                f.write(log)
            with open(os.path.join(temporary, "LastTestsFailed.log"), "w") as f:
                f.write("1:Shell.whole\n3:Prefs.whole\n4:Gone\n")
            out = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "failed_cases"), build],
                                 capture_output=True, text=True, check=True).stdout
        self.assertEqual(out.splitlines(), [
            "Failing cases of the tests that failed:",
            "  Shell.whole: Window.Opens",
            "  Shell.whole: Web.TimesOut",
            "  Prefs.whole: Prefs.Loads (started, never finished)",
            "  Gone: no failing case named in its output (or it did not run)",
        ])

    def test_missing_logs_print_nothing(self):
        with tempfile.TemporaryDirectory() as build:
            out = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "failed_cases"), build],
                                 capture_output=True, text=True, check=True).stdout
        self.assertEqual("", out)


if __name__ == "__main__":
    unittest.main()
