"""purgixd -report on Linux: a table of runs, each report checked against
the schema, the cross-field rules and the run's own console lines, and
against what is left on disk.

linux_reports.py PURGIXD SHIM files   the runs on temporary folders
linux_reports.py PURGIXD SHIM drive   -disk on a size-limited tmpfs (root
                                      only; exit 77, skipped, without it)
"""
import errno
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import report_check

SKIPPED = 77


class Run:
    def __init__(self, args, env=None, stop_after_output=False, timeout=120):
        self.args = args
        self.env = env or {}
        self.stop_after_output = stop_after_output
        self.timeout = timeout


def run_purgixd(binary, run, cwd):
    env = dict(os.environ)
    env.update(run.env)
    process = subprocess.Popen([binary] + run.args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if run.stop_after_output:
        # The banner comes first; the first progress line shows the wipe
        # under way. Then the stop signal a shutdown sends.
        seen = b""
        while b"|" not in seen:
            chunk = os.read(process.stdout.fileno(), 4096)
            if not chunk:
                break
            seen += chunk
        process.send_signal(signal.SIGTERM)
        rest, err = process.communicate(timeout=run.timeout)
        return process.returncode, seen + rest, err
    out, err = process.communicate(timeout=run.timeout)
    return process.returncode, out, err


def read_report(path):
    with open(path, "rb") as report_file:
        return json.loads(report_file.read().decode("utf-8"))


def expect(failures, condition, text):
    if not condition:
        failures.append(text)


def leftovers_beside(folder):
    return [name for name in os.listdir(folder) if name.startswith("prxr")]


# Each case makes its files under root, returns the run, and then checks
# what the run left: (rc, stdout, stderr, report or None, failures).
def case_file(root):
    with open(os.path.join(root, "a.txt"), "wb") as f:
        f.write(b"marker " * 1000)

    def after(rc, out, err, report, failures):
        expect(failures, rc == 0 and err == b"", "exit %d, stderr %r" % (rc, err))
        expect(failures, report["result"]["outcome"] == "success", "outcome %s" % report["result"]["outcome"])
        expect(failures, [t["kind"] for t in report["targets"]] == ["file"], "targets %r" % report["targets"])
        target = report["targets"][0]
        expect(failures, target["size_bytes"] == 7000 and target["bytes_overwritten"] == 3 * 32768,
               "size %d, overwritten %d" % (target["size_bytes"], target["bytes_overwritten"]))
        expect(failures, target["removed"] and target["name_scrambled"], "not removed or not scrambled")
        expect(failures, not os.path.exists(os.path.join(root, "a.txt")), "a.txt is still there")
        expect(failures, report["command_line"][1:] == ["-file", "a.txt", "-passes", "3", "-report", "r.json"],
               "command line %r" % report["command_line"])
    return Run(["-file", "a.txt", "-passes", "3", "-report", "r.json"]), after


def case_wildcard(root):
    for name in ("one.txt", "two.txt", "three.txt", "keep.dat"):
        with open(os.path.join(root, name), "wb") as f:
            f.write(name.encode())

    def after(rc, out, err, report, failures):
        expect(failures, rc == 0, "exit %d" % rc)
        names = sorted(os.path.basename(t["path"]) for t in report["targets"])
        expect(failures, names == ["one.txt", "three.txt", "two.txt"], "targets %r" % names)
        expect(failures, os.listdir(root) == ["keep.dat"] or sorted(os.listdir(root)) == ["keep.dat", "r.json"],
               "left %r" % os.listdir(root))
    return Run(["-file", "*.txt", "-report", "r.json"]), after


def case_folder_with_failed_file(root):
    tree = os.path.join(root, "tree")
    os.makedirs(os.path.join(tree, "sub"))
    for name in ("tree/a.txt", "tree/sub/b.txt", "outside.txt"):
        with open(os.path.join(root, name), "wb") as f:
            f.write(b"data of " + name.encode())
    # A second hard link: its data belongs to a name outside the tree too,
    # so it is refused, and the run fails with the rest erased.
    os.link(os.path.join(root, "outside.txt"), os.path.join(tree, "sub", "linked.txt"))

    def after(rc, out, err, report, failures):
        expect(failures, rc == 1, "exit %d" % rc)
        expect(failures, report["result"]["outcome"] == "partial", "outcome %s" % report["result"]["outcome"])
        failed = [t for t in report["targets"] if t["outcome"] == "failed"]
        expect(failures, len(failed) == 1 and failed[0]["path"].endswith("linked.txt")
               and failed[0]["error"]["reason"] == "open_failed" and failed[0]["error"]["os_error"] == errno.EMLINK,
               "failed %r" % failed)
        expect(failures, os.path.exists(os.path.join(root, "outside.txt")), "the outside name is gone")
    return Run(["-folder", "tree", "-subfolders", "-report", "r.json"]), after


def case_verify_bad_read_back(root, shim):
    with open(os.path.join(root, "bad.txt"), "wb") as f:
        f.write(b"x" * 5000)

    def after(rc, out, err, report, failures):
        expect(failures, rc == 1, "exit %d" % rc)
        target = report["targets"][0]
        expect(failures, target["verify"] == {"result": "failed", "first_bad_offset": 0}, "verify %r" % target["verify"])
        expect(failures, target["outcome"] == "failed" and target["error"]["reason"] == "verify_mismatch",
               "outcome %s, error %r" % (target["outcome"], target["error"]))
        expect(failures, report["result"]["outcome"] == "failed", "outcome %s" % report["result"]["outcome"])
    return Run(["-file", "bad.txt", "-verify", "-report", "r.json"],
               env={"LD_PRELOAD": shim, "PURGIXD_TEST_FAIL": "pread", "PURGIXD_TEST_FAIL_NAME": "bad.txt"}), after


def case_stop_signal(root):
    with open(os.path.join(root, "big.bin"), "wb") as f:
        f.write(b"\0" * (8 << 20))

    def after(rc, out, err, report, failures):
        expect(failures, rc == 1 and b"PurgixD: erasing terminated by user\n" in err, "exit %d, stderr %r" % (rc, err))
        expect(failures, report["result"]["outcome"] == "stopped", "outcome %s" % report["result"]["outcome"])
        target = report["targets"][0]
        expect(failures, target["outcome"] == "stopped" and target["passes_completed"] < target["passes_requested"],
               "target %r" % target)
        expect(failures, os.path.exists(os.path.join(root, "big.bin")), "big.bin went though the run stopped")
    return Run(["-file", "big.bin", "-passes", "500", "-report", "r.json"], stop_after_output=True), after


def case_invalid_utf8_name(root):
    name = b"caf\xe9-\xff.txt"
    with open(os.path.join(root.encode(), name), "wb") as f:
        f.write(b"latin-1 name")

    def after(rc, out, err, report, failures):
        expect(failures, rc == 0, "exit %d" % rc)
        target = report["targets"][0]
        expect(failures, report_check.raw_path(target).endswith(b"/" + name), "raw path %r" % report_check.raw_path(target))
        expect(failures, target["path"].endswith("caf\ufffd-\ufffd.txt"), "path %r" % target["path"])
    return Run(["-file", os.path.join(root.encode(), b"caf*").decode("utf-8", "surrogateescape"),
                "-report", "r.json"]), after


def case_nodel(root):
    with open(os.path.join(root, "kept.txt"), "wb") as f:
        f.write(b"kept")

    def after(rc, out, err, report, failures):
        target = report["targets"][0]
        expect(failures, rc == 0 and target["outcome"] == "erased" and not target["removed"]
               and not target["name_scrambled"], "exit %d, target %r" % (rc, target))
        expect(failures, os.path.getsize(os.path.join(root, "kept.txt")) == 32768, "kept.txt not overwritten in place")
    return Run(["-file", "kept.txt", "-nodel", "-silent", "-report", "r.json"]), after


FILE_CASES = [case_file, case_wildcard, case_folder_with_failed_file, case_stop_signal, case_invalid_utf8_name,
              case_nodel]


def check_run(binary, root, case_name, run, after, report_path, stdout_checked=True):
    failures = []
    rc, out, err = run_purgixd(binary, run, root)
    report = None
    try:
        report = read_report(report_path)
    except (OSError, ValueError) as error:
        failures.append("no report: %s" % error)
    if report is not None:
        failures += report_check.check(report, out if stdout_checked else None)
        after(rc, out, err, report, failures)
    expect(failures, leftovers_beside(os.path.dirname(report_path)) == [], "temporary files left beside the report")
    for failure in failures:
        print("%s: %s" % (case_name, failure))
    if not failures:
        print("%s: ok" % case_name)
    return not failures


# A report inside the target is refused before anything is touched; one
# that cannot be written fails the run with one line on standard error.
def refusal_cases(binary, shim, base):
    ok = True
    usage_error = b"PurgixD: the report %s lies inside what is to be erased\n"
    cases = [
        ("inside the folder", ["-folder", "tree", "-subfolders", "-report", "tree/sub/r.json"], "tree/sub/r.json"),
        ("inside the folder by another spelling", ["-folder", "tree", "-report", "./tree/../tree/r.json"],
         "./tree/../tree/r.json"),
        ("a match of the pattern", ["-file", "*.json", "-report", "r.json"], "r.json"),
        ("its temporary file a match", ["-file", "prxr*", "-report", "r.json"], "r.json"),
        # Without -silent: were it not refused, the question would find no answer and end the run.
        ("on the drive of -allfiles", ["-allfiles", "T:", "-report", "tree/r.json"], "tree/r.json"),
    ]
    for name, args, report_name in cases:
        root = tempfile.mkdtemp(dir=base)
        os.makedirs(os.path.join(root, "tree", "sub"))
        for path in ("tree/a.txt", "tree/sub/b.txt", "old.json", "prxr0001.txt"):
            with open(os.path.join(root, path), "wb") as f:
                f.write(b"untouched")
        before = sorted(os.walk(root))
        rc, out, err = run_purgixd(binary, Run(args, env={"PURGIXD_DRIVE_T": root}), root)
        failures = []
        expect(failures, rc == 1, "exit %d" % rc)
        expect(failures, err.startswith(usage_error % report_name.encode()) and b"Usage:" in err, "stderr %r" % err)
        expect(failures, out == b"", "stdout %r" % out)
        expect(failures, sorted(os.walk(root)) == before, "the folder changed")
        for path in ("tree/a.txt", "tree/sub/b.txt", "old.json"):
            with open(os.path.join(root, path), "rb") as f:
                expect(failures, f.read() == b"untouched", path + " was touched")
        for failure in failures:
            print("refused, %s: %s" % (name, failure))
        ok = ok and not failures
        if not failures:
            print("refused, %s: ok" % name)

    # -report without its file is a usage error like any option without its
    # value.
    root = tempfile.mkdtemp(dir=base)
    with open(os.path.join(root, "a.txt"), "wb") as f:
        f.write(b"untouched")
    rc, out, err = run_purgixd(binary, Run(["-file", "a.txt", "-report"]), root)
    usage = run_purgixd(binary, Run(["-bogus"]), root)[2]
    missing = []
    expect(missing, rc == 1 and out == b"" and err == usage and b"Usage:" in usage, "exit %d, stderr %r" % (rc, err))
    with open(os.path.join(root, "a.txt"), "rb") as f:
        expect(missing, f.read() == b"untouched", "a.txt was touched")
    for failure in missing:
        print("-report without a file: %s" % failure)
    if not missing:
        print("-report without a file: ok")
    ok = ok and not missing

    # No such folder, or a folder of the report's name: refused at the
    # start, the file untouched; the line shows control characters escaped,
    # as the result lines do.
    failures = []
    for report, shown in (("no/such/r.json", "no/such/r.json"), ("taken", "taken"),
                          ("no/such\nPurgixD: erased file x\x1b[2J", "no/such\\nPurgixD: erased file x\\x1b[2J")):
        root = tempfile.mkdtemp(dir=base)
        os.mkdir(os.path.join(root, "taken"))
        with open(os.path.join(root, "a.txt"), "wb") as f:
            f.write(b"untouched")
        rc, out, err = run_purgixd(binary, Run(["-file", "a.txt", "-report", report]), root)
        line = b"PurgixD: failed to write the report " + shown.encode() + b"\n"
        expect(failures, rc == 1 and err == line, "%s: exit %d, %r" % (report, rc, err))
        kept = os.path.join(root, "a.txt")
        expect(failures, os.path.exists(kept) and open(kept, "rb").read() == b"untouched", "%s: a.txt was touched" % report)
    # A commit of the report that fails at the end: the file is erased all
    # the same, the run fails with the line, and no half report is left.
    root = tempfile.mkdtemp(dir=base)
    with open(os.path.join(root, "a.txt"), "wb") as f:
        f.write(b"erased")
    env = {"LD_PRELOAD": shim, "PURGIXD_TEST_FAIL": "fdatasync", "PURGIXD_TEST_FAIL_NAME": "prxr"}
    rc, out, err = run_purgixd(binary, Run(["-file", "a.txt", "-silent", "-report", "r.json"], env=env), root)
    expect(failures, rc == 1 and err == b"PurgixD: failed to write the report r.json\n", "exit %d, %r" % (rc, err))
    expect(failures, sorted(os.listdir(root)) == [], "left %r" % os.listdir(root))
    for failure in failures:
        print("unwritable report: %s" % failure)
    if not failures:
        print("unwritable report: ok")
    return ok and not failures


def files_group(binary, shim, base):
    ok = True
    cases = [(c.__name__, c) for c in FILE_CASES]
    cases.append(("case_verify_bad_read_back", lambda root: case_verify_bad_read_back(root, shim)))
    for name, make in cases:
        root = tempfile.mkdtemp(dir=base)
        run, after = make(root)
        ok = check_run(binary, root, name, run, after, os.path.join(root, "r.json")) and ok
    return refusal_cases(binary, shim, base) and ok


def drive_group(binary, base):
    if os.geteuid() != 0:
        print("skipped: mounting the test drive needs root")
        return SKIPPED
    drive = os.path.join(base, "drive")
    os.mkdir(drive)
    if subprocess.call(["mount", "-t", "tmpfs", "-o", "size=8m", "purgixd-report-test", drive]) != 0:
        print("skipped: no tmpfs mount here")
        return SKIPPED
    try:
        os.mkdir(os.path.join(drive, "docs"))
        with open(os.path.join(drive, "docs", "a.txt"), "wb") as f:
            f.write(b"tip " * 300)
        with open(os.path.join(drive, "prxd0001.tmp"), "wb") as f:
            f.write(b"an earlier run's")
        reports = os.path.join(base, "reports")
        os.mkdir(reports)

        def after(rc, out, err, report, failures):
            kinds = [t["kind"] for t in report["targets"]]
            expect(failures, kinds.count("free_space") == 1 and kinds[-1] == "free_space", "kinds %r" % kinds)
            expect(failures, kinds.count("cluster_tips") == 2, "kinds %r" % kinds)
            space = report["targets"][-1]
            expect(failures, space["outcome"] == "erased" and rc == 0, "exit %d, free space %r" % (rc, space))
            fill = space["free_space"]
            expect(failures, fill["fill_files"] >= 1 and fill["fill_bytes"] > 4 << 20, "fill %r" % fill)
            expect(failures, fill["leftovers_found"] == 1 and fill["unreached_bytes"] == 0, "fill %r" % fill)
            expect(failures, sorted(os.listdir(drive)) == ["docs", "prxd0001.tmp"], "drive holds %r" % os.listdir(drive))
        run = Run(["-disk", "T:", "-report", os.path.join(reports, "r.json")], env={"PURGIXD_DRIVE_T": drive})
        return 0 if check_run(binary, reports, "disk", run, after, os.path.join(reports, "r.json")) else 1
    finally:
        subprocess.call(["umount", drive])


def main(argv):
    binary, shim, group = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    base = tempfile.mkdtemp(prefix="purgixd-report-")
    try:
        if group == "files":
            return 0 if files_group(binary, shim, base) else 1
        return drive_group(binary, base)
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
