"""The checks every report of purgixd -report must pass, on every build.

check(report, stdout=None) validates the document against the schema in
doc/ and then the rules between its fields that a schema cannot state; with
the run's standard output it also checks that the report and the console
lines tell the same. Each failure is one line in the returned list.

As a program: report_check.py REPORT [STDOUT] prints the failures and exits
1 when there are any.
"""
import base64
import json
import os
import sys

import jsonschema

SCHEMA_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "doc",
                           "purgixd-report.schema.json")


def load_schema():
    with open(SCHEMA_PATH, encoding="utf-8") as schema_file:
        return json.load(schema_file)


# How each build's console writes text.
CONSOLE_ENCODINGS = {"linux": "utf-8", "win32": "cp1252", "dos": "cp437"}


def raw_path(target):
    """The path's bytes as the host gave them."""
    if "path_bytes_b64" in target:
        return base64.b64decode(target["path_bytes_b64"], validate=True)
    return target["path"].encode("utf-8")


def host_path(target):
    """The path as the console writes it, as text: on Linux the raw bytes,
    invalid ones kept as surrogates; elsewhere the report's text."""
    if "path_bytes_b64" in target:
        return raw_path(target).decode("utf-8", errors="surrogateescape")
    return target["path"]


def result_lines(stdout, platform):
    """The console's result lines: what stands after the last carriage
    return of each line, the progress drawn before it cleared."""
    text = stdout.replace(b"\r\n", b"\n").decode(CONSOLE_ENCODINGS[platform], errors="surrogateescape")
    return [line.rsplit("\r", 1)[-1] for line in text.split("\n")]


def shown(name):
    """A name as the console shows it: control characters escaped."""
    escapes = {"\n": "\\n", "\r": "\\r", "\t": "\\t"}
    return "".join(escapes.get(c, "\\x%02x" % ord(c)) if ord(c) < 0x20 or c == "\x7f" else c for c in name)


def check_targets(report, failures):
    verify_asked = report["method"]["verify"]
    for index, target in enumerate(report["targets"]):
        where = "target %d (%s)" % (index, target["path"])
        if target["passes_completed"] > target["passes_requested"]:
            failures.append(where + ": more passes completed than requested")
        outcome = target["outcome"]
        if outcome == "erased":
            if target["passes_completed"] != target["passes_requested"]:
                failures.append(where + ": erased without every pass completed")
            if target["verify"]["result"] == "failed":
                failures.append(where + ": erased with a failed read-back")
            if target["error"] is not None:
                failures.append(where + ": erased with an error")
        if outcome in ("failed", "stopped") and target["error"] is None:
            failures.append(where + ": %s without an error" % outcome)
        if target["verify"]["result"] != "not_run" and not verify_asked:
            failures.append(where + ": read back without -verify")
        if target["kind"] in ("file", "cluster_tips") and outcome == "erased" and verify_asked \
                and target["verify"]["result"] != "passed":
            failures.append(where + ": erased under -verify without a passed read-back")
        if "path_bytes_b64" in target:
            raw = raw_path(target)
            if report["tool"]["platform"] == "linux":
                try:
                    raw.decode("utf-8")
                    failures.append(where + ": raw bytes given for a valid UTF-8 name")
                except UnicodeDecodeError:
                    pass
                if raw.decode("utf-8", errors="replace") != target["path"]:
                    failures.append(where + ": path is not the raw bytes with U+FFFD for the invalid ones")


def check_result(report, failures):
    targets = report["targets"]
    result = report["result"]
    counted = {
        "targets_total": len(targets),
        "targets_erased": sum(1 for t in targets if t["outcome"] == "erased"),
        "targets_failed": sum(1 for t in targets if t["outcome"] == "failed"),
        "bytes_overwritten": sum(t["bytes_overwritten"] for t in targets),
    }
    for key, value in counted.items():
        if result[key] != value:
            failures.append("result.%s is %d, the targets make %d" % (key, result[key], value))
    outcome = result["outcome"]
    if (outcome == "success") != (result["exit_code"] == 0):
        failures.append("outcome %s with exit code %d" % (outcome, result["exit_code"]))
    if outcome == "partial" and counted["targets_erased"] == 0:
        failures.append("partial, but nothing was erased")
    if outcome == "failed" and counted["targets_erased"] > 0:
        failures.append("failed, but targets were erased")
    if outcome == "success" and any(t["outcome"] in ("failed", "stopped") for t in targets):
        failures.append("success with failed or stopped targets")
    if (report["clock"] == "local") != (report["tool"]["platform"] == "dos"):
        failures.append("clock %s on %s" % (report["clock"], report["tool"]["platform"]))
    if report["started_at"] > report["ended_at"]:
        failures.append("ended before it started")


def check_console(report, stdout, failures):
    """Each file and free-space entry against the lines of the run."""
    lines = result_lines(stdout, report["tool"]["platform"])
    if any(argument.lower() == "-silent" for argument in report["command_line"][1:]):
        said = [line for line in lines if line.startswith("PurgixD: ")]
        if said:
            failures.append("-silent, but the run said %r" % said)
        return
    passes = report["method"]["passes"]
    erased_lines = [line for line in lines if line.startswith("PurgixD: erased file ")]
    expected_erased = []
    for target in report["targets"]:
        name = shown(host_path(target))
        where = "target %s" % target["path"]
        if target["kind"] == "file" and target["outcome"] == "erased":
            expected_erased.append("PurgixD: erased file %s (%d passes)" % (name, passes))
        if target["kind"] == "file" and target["outcome"] == "kept":
            line = "PurgixD: managed to wipe (%d passes) but not delete file %s" % (passes, name)
            if line not in lines:
                failures.append(where + ": no line %r" % line)
        if target["error"] is not None and target["error"]["message"] is not None:
            message = target["error"]["message"].replace(shown(target["path"]), name)
            if message not in lines:
                failures.append(where + ": its message %r is no line of the run" % message)
        if target["kind"] == "free_space" and target["outcome"] == "erased":
            line = "PurgixD: wiped free space on drive %s (%d passes)" % (target["path"], passes)
            if line not in lines:
                failures.append(where + ": no line %r" % line)
    if sorted(erased_lines) != sorted(expected_erased):
        failures.append("erased lines %r, the report names %r" % (erased_lines, expected_erased))


def check(report, stdout=None, schema=None):
    failures = []
    validator = jsonschema.Draft202012Validator(schema if schema is not None else load_schema())
    for error in sorted(validator.iter_errors(report), key=lambda e: list(e.absolute_path)):
        failures.append("schema: %s at %s" % (error.message, "/".join(str(p) for p in error.absolute_path)))
    if failures:
        return failures
    check_targets(report, failures)
    check_result(report, failures)
    if stdout is not None:
        check_console(report, stdout, failures)
    return failures


def main(argv):
    if len(argv) not in (2, 3):
        print("usage: report_check.py REPORT [STDOUT]", file=sys.stderr)
        return 2
    with open(argv[1], "rb") as report_file:
        report = json.loads(report_file.read().decode("utf-8"))
    stdout = None
    if len(argv) == 3:
        with open(argv[2], "rb") as stdout_file:
            stdout = stdout_file.read()
    failures = check(report, stdout)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
