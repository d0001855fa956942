#!/usr/bin/env python3
"""scripts/check-dll passes the real chipsim.dll and refuses each DLL built with
one fault, naming that fault and only that one, in bounded time.
Usage: check_dll_test.py CHECK-DLL KIND REAL NONAME-EXPORT FORWARDED-EXPORT
       TRANSLATION-0409 BUILD-50 SECOND-LANGUAGE UNTERMINATED-KEY"""
import re
import subprocess
import sys


def main():
    check, kind, real, noname, forwarded, translation, build, second_language, unterminated = sys.argv[1:10]
    cases = [
        (real, 0, r": pei-[^,]+, 8 exports, Hw_\* at ordinals 1-8, .*translation 0411/04b0, PrivateBuild 51$"),
        (noname, 1, r": the export address table has 9 entries \(9 with an address\), not 8$"),
        (forwarded, 1, r": export 1 \(Hw_Initialize\) forwards to kernel32\.Sleep$"),
        (translation, 1, r": the version resource's translation is 0409/04b0, not 0411/04b0$"),
        (build, 1, r": PrivateBuild under 041104b0 is '50', not '51'$"),
        (second_language, 1, r": the version resource comes in 2 languages \(0409, 0411\), not one$"),
        (unterminated, 1, r": the version resource does not parse: the key of the node at byte \d+ "
                          r"has no terminator inside the node$"),
        (real.replace(".dll", ".missing.dll"), 1, r": not a readable PE file"),
    ]
    failed = 0
    for path, status, message in cases:
        try:
            run = subprocess.run([check, path, kind], capture_output=True, text=True, timeout=60)
        except subprocess.TimeoutExpired:
            print(f"FAIL {path}: still running after 60 s")
            failed += 1
            continue
        lines = run.stdout.splitlines()
        if run.returncode != status or len(lines) != 1 or not re.search(message, lines[0]):
            print(f"FAIL {path}: exit {run.returncode} (expected {status}), output:\n{run.stdout}{run.stderr}"
                  f"expected one line matching {message!r}")
            failed += 1
        else:
            print(f"ok   {lines[0]}")
    return 1 if failed else 0


sys.exit(main())
