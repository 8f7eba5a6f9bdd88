"""The reports the Wine cases (tests/e2e/purgixd-wine-report-test.cpp) left
in a folder: each checked by report_check against the schema, the rules
between its fields and its run's console lines, then against what its case
expects.

wine_reports.py FOLDER
"""
import json
import os
import sys

import report_check

# ERROR_SHARING_VIOLATION
SHARING_VIOLATION = 32


def expect_file(report):
    target, = report["targets"]
    yield target["kind"] == "file" and target["outcome"] == "erased", "target %r" % target
    yield target["size_bytes"] == 40000 and target["passes_completed"] == 2, "target %r" % target
    yield report["result"]["outcome"] == "success", "outcome %s" % report["result"]["outcome"]
    yield report["host"]["os"] is not None and report["host"]["os"].startswith("Windows"), "os %r" % report["host"]


def expect_folder(report):
    kinds = [t["kind"] for t in report["targets"]]
    yield kinds == ["file", "file", "folder", "folder"], "kinds %r" % kinds
    yield all(t["verify"]["result"] == "passed" for t in report["targets"] if t["kind"] == "file"), "verify"
    yield report["targets"][-1]["path"].endswith("\\tree") and report["targets"][-1]["removed"], "last %r" % report["targets"][-1]


def expect_in_use(report):
    outcomes = [(os.path.basename(t["path"].replace("\\", "/")), t["outcome"]) for t in report["targets"]]
    yield outcomes == [("1.dat", "erased"), ("2.dat", "failed"), ("3.dat", "erased")], "outcomes %r" % outcomes
    error = report["targets"][1]["error"]
    yield error is not None and error["reason"] == "open_failed" and error["os_error"] == SHARING_VIOLATION, \
        "error %r" % error
    yield report["result"]["outcome"] == "partial", "outcome %s" % report["result"]["outcome"]


CASES = {"file": expect_file, "folder": expect_folder, "in_use": expect_in_use}


def main(argv):
    folder = argv[1]
    ok = True
    for name, expectations in CASES.items():
        failures = []
        try:
            with open(os.path.join(folder, name + ".json"), "rb") as report_file:
                report = json.loads(report_file.read().decode("utf-8"))
            with open(os.path.join(folder, name + ".out"), "rb") as out_file:
                stdout = out_file.read()
        except (OSError, ValueError) as error:
            failures.append("no report: %s" % error)
        else:
            failures = report_check.check(report, stdout)
            if not failures:
                failures = [text for passed, text in expectations(report) if not passed]
        for failure in failures:
            print("wine report %s: %s" % (name, failure))
        if not failures:
            print("wine report %s: ok" % name)
        ok = ok and not failures
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
