"""The report checks themselves: a sound report passes, and each fault of a
table, made in a copy of it, is caught."""
import copy
import sys
import unittest

import report_check


def sound_report():
    target = {
        "kind": "file", "path": "d/a.txt", "size_bytes": 10, "bytes_overwritten": 32768,
        "passes_requested": 1, "passes_completed": 1, "verify": {"result": "not_run", "first_bad_offset": None},
        "name_scrambled": True, "removed": True, "outcome": "erased", "error": None, "mib_per_s": None,
    }
    failed = dict(target, path="d/b.txt", outcome="failed", passes_completed=0, bytes_overwritten=0, removed=False,
                  name_scrambled=False,
                  error={"reason": "open_failed", "os_error": 13, "message": "PurgixD: failed to erase file d/b.txt"})
    return {
        "schema_version": 1,
        "tool": {"name": "purgixd", "version": "5.1.4770.0", "platform": "linux"},
        "host": {"name": "h", "os": "Linux 6.1"},
        "command_line": ["purgixd", "-file", "d/*.txt", "-report", "r.json"],
        "method": {"passes": 1, "generator": "lagged_fibonacci_55_24", "verify": False},
        "clock": "utc", "started_at": "2027-01-02T03:04:05+00:00", "ended_at": "2027-01-02T03:04:06+00:00",
        "targets": [target, failed],
        "warnings": [],
        "result": {"exit_code": 1, "outcome": "partial", "targets_total": 2, "targets_erased": 1, "targets_failed": 1,
                   "bytes_overwritten": 32768, "mib_per_s": None},
    }


STDOUT = b"banner\n\rPurgixD: erased file d/a.txt (1 passes)\nPurgixD: failed to erase file d/b.txt\n"


def set_at(report, path, value):
    node = report
    for key in path[:-1]:
        node = node[key]
    node[path[-1]] = value


class Checks(unittest.TestCase):
    def test_sound_report_passes(self):
        self.assertEqual(report_check.check(sound_report(), STDOUT), [])

    def test_each_fault_is_caught(self):
        faults = [
            ("unknown member", ["targets", 0, "colour"], "red"),
            ("kind outside the schema", ["targets", 0, "kind"], "disk"),
            ("verify failed without its offset", ["targets", 0, "verify"], {"result": "failed", "first_bad_offset": None}),
            ("more passes than requested", ["targets", 0, "passes_completed"], 2),
            ("erased with a pass missing", ["targets", 0, "passes_requested"], 3),
            ("erased with an error", ["targets", 0, "error"], {"reason": "open_failed", "os_error": None, "message": None}),
            ("failed without an error", ["targets", 1, "error"], None),
            ("counts that do not add up", ["result", "targets_erased"], 2),
            ("bytes that do not add up", ["result", "bytes_overwritten"], 1),
            ("exit code against the outcome", ["result", "exit_code"], 0),
            ("success with a failed target", ["result", "outcome"], "success"),
            ("failed though a target was erased", ["result", "outcome"], "failed"),
            ("local clock on Linux", ["clock"], "local"),
            ("read back without -verify", ["targets", 0, "verify"], {"result": "passed", "first_bad_offset": None}),
            ("raw bytes of a valid name", ["targets", 0, "path_bytes_b64"], "ZC9hLnR4dA=="),
            ("a message the run never said", ["targets", 1, "error", "message"], "PurgixD: something else"),
            ("an erased file the console does not name", ["targets", 0, "path"], "d/c.txt"),
        ]
        for name, path, value in faults:
            with self.subTest(name):
                report = copy.deepcopy(sound_report())
                set_at(report, path, value)
                self.assertNotEqual(report_check.check(report, STDOUT), [])

    def test_silent_run_says_no_result_line(self):
        report = sound_report()
        report["command_line"].append("-silent")
        self.assertEqual(report_check.check(report, b"banner\n"), [])
        self.assertNotEqual(report_check.check(report, STDOUT), [])


if __name__ == "__main__":
    sys.exit(unittest.main())
