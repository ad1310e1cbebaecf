#!/usr/bin/env python3
"""Differential fuzzer: random modules and options files through warbler-convert and through
the independent Python reference (reference_convert.py), comparing the assembly file bytes,
standard output, standard error and the exit status.

    fuzz-convert.py --binary build/app/warbler-convert [--cases N] [--seed S] [--keep DIR]

A case that differs is kept in DIR (default: fuzz-failures/ in the current directory) with the
module, the options file and a run.sh that repeats the call; the first differing line is
printed. Exit status 0 when every case agreed, 1 otherwise.
"""
import argparse
import os
import random
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_cli as cli  # noqa: E402
from fuzz_inputs import fixed_cases, make_case  # noqa: E402


def populate(directory, files):
    for name, data in files.items():
        path = os.path.join(directory, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def snapshot(directory):
    result = {}
    for root, _dirs, names in os.walk(directory):
        for n in names:
            path = os.path.join(root, n)
            with open(path, "rb") as f:
                result[os.path.relpath(path, directory)] = f.read()
    return result


def run_binary(binary, directory, args, env, stdin):
    full_env = dict(os.environ)
    full_env.update(env)
    p = subprocess.run([binary] + args, cwd=directory, env=full_env, input=stdin,
                       capture_output=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


def run_reference(directory, args, env, stdin):
    here = os.getcwd()
    os.chdir(directory)
    try:
        return cli.run(args, env, stdin)
    finally:
        os.chdir(here)


def first_difference(expected, actual):
    el = expected.split(b"\n")
    al = actual.split(b"\n")
    for i in range(max(len(el), len(al))):
        e = el[i] if i < len(el) else b"<missing>"
        a = al[i] if i < len(al) else b"<missing>"
        if e != a:
            return "line %d:\n    expected %r\n    actual   %r" % (i + 1, e, a)
    return "no line difference"


def compare(case, binary, work):
    dir_bin = os.path.join(work, "bin")
    dir_ref = os.path.join(work, "ref")
    for d in (dir_bin, dir_ref):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        populate(d, case["files"])
    stdin = case.get("stdin", b"")
    got = run_binary(binary, dir_bin, case["args"], case["env"], stdin)
    want = run_reference(dir_ref, case["args"], case["env"], stdin)
    problems = []
    if got[0] != want[0]:
        problems.append("exit status: expected %d, actual %d" % (want[0], got[0]))
    if got[1] != want[1]:
        problems.append("stdout " + first_difference(want[1], got[1]))
    if got[2] != want[2]:
        problems.append("stderr " + first_difference(want[2], got[2]))
    files_bin, files_ref = snapshot(dir_bin), snapshot(dir_ref)
    for name in sorted(set(files_bin) | set(files_ref)):
        a, e = files_bin.get(name), files_ref.get(name)
        if a == e:
            continue
        if a is None or e is None:
            problems.append("file %s: %s" % (name, "not written" if a is None else
                                             "written but should not be"))
        else:
            problems.append("file %s " % name + first_difference(e, a))
    return problems


def keep_case(keep, index, case, problems):
    where = os.path.join(keep, "case-%05d" % index)
    shutil.rmtree(where, ignore_errors=True)
    os.makedirs(where)
    populate(where, case["files"])
    with open(os.path.join(where, "stdin.bin"), "wb") as f:
        f.write(case.get("stdin", b""))
    with open(os.path.join(where, "run.sh"), "w") as f:
        f.write("#!/bin/sh\n# %s\ncd \"$(dirname \"$0\")\"\n" % case["note"])
        f.write("SOURCE_DATE_EPOCH=%s \"${WARBLER_CONVERT:-warbler-convert}\" %s <stdin.bin\n"
                % (case["env"]["SOURCE_DATE_EPOCH"],
                   " ".join(shlex.quote(a) for a in case["args"])))
    with open(os.path.join(where, "problems.txt"), "w") as f:
        f.write("\n".join(problems) + "\n")
    return where


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--binary", required=True)
    ap.add_argument("--cases", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--keep", default="fuzz-failures")
    ap.add_argument("--max-failures", type=int, default=20)
    ap.add_argument("--quiet", action="store_true")
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    seed = a.seed if a.seed is not None else random.randrange(1 << 30)
    rnd = random.Random(seed)
    failures = 0
    fixed = fixed_cases()
    with tempfile.TemporaryDirectory(prefix="warbler-fuzz-") as work:
        for i in range(len(fixed) + a.cases):
            case = fixed[i] if i < len(fixed) else make_case(rnd)
            problems = compare(case, binary, work)
            if problems:
                failures += 1
                where = keep_case(a.keep, i, case, problems)
                print("case %d (%s) differs, kept in %s:" % (i, case["note"] or "plain", where))
                for p in problems:
                    print("  " + p)
                if failures >= a.max_failures:
                    print("stopping after %d differing cases" % failures)
                    break
            elif not a.quiet and (i + 1) % 100 == 0:
                print("%d cases, %d differing" % (i + 1, failures), flush=True)
    print("seed %d: %d of %d cases differ (%d fixed, the rest generated)"
          % (seed, failures, i + 1, len(fixed)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
