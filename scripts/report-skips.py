#!/usr/bin/env python3
"""Lists the tests a ctest run skipped, each with its reason, from the run's JUnit file.

Usage: report-skips.py <junit.xml>
Under CI (CI=true) a skip fails: the packages make every component present, so a skip there means an
install step is missing. Exit status 1 then; otherwise 0 (2 when the file cannot be read).
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

GTEST_SKIP = re.compile(r":\s*Skipped\n(.*?)\n?\[  SKIPPED \]", re.DOTALL)


def reason(case):
    output = case.findtext("system-out") or ""
    found = GTEST_SKIP.search(output)
    if found and found.group(1).strip():
        text = found.group(1).strip()
    else:
        lines = [line for line in output.splitlines() if line.strip() and "[  SKIPPED ]" not in line]
        text = lines[-1].strip() if lines else case.find("skipped").get("message", "")
    return " / ".join(line.strip() for line in text.splitlines() if line.strip())


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        cases = ET.parse(sys.argv[1]).getroot().iter("testcase")
    except (OSError, ET.ParseError) as error:
        print(f"report-skips: cannot read {sys.argv[1]}: {error}", file=sys.stderr)
        return 2
    skipped = [(case.get("name"), reason(case)) for case in cases if case.find("skipped") is not None]
    if not skipped:
        return 0
    under_ci = os.environ.get("CI", "").lower() in ("true", "1")
    print(f"\n{len(skipped)} test(s) skipped:")
    for name, why in skipped:
        print(f"  {name}: {why}")
    if under_ci:
        print("CI: a skipped test fails the run; every program and service the tests need comes from "
              "scripts/debian-packages.txt, so an install step is missing.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
