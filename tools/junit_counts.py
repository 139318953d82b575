#!/usr/bin/env python3
"""Prints "PASSED FAILED" from a CTest JUnit report (ctest --output-junit): failures and errors
count as failed, skipped tests as neither."""

import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
suites = [root] if root.tag == "testsuite" else root.iter("testsuite")
passed = failed = 0
for suite in suites:
    for case in suite.iter("testcase"):
        status = case.get("status", "")
        if case.find("failure") is not None or case.find("error") is not None or status == "fail":
            failed += 1
        elif case.find("skipped") is not None or status in ("notrun", "disabled"):
            continue
        else:
            passed += 1
print(passed, failed)
