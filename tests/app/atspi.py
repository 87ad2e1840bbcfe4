#!/usr/bin/python3
"""Reads a running program's accessibility tree through AT-SPI, as a screen reader does.

  atspi.py dump PID   prints one JSON line: every object under the program of that process
                      (the web page's objects included), each {role, name, value, valuetext,
                      text, live}.
  atspi.py press PID NAME
                      presses the push button named NAME through its action, as a screen
                      reader's user does; prints true, or false when there is none.
"""
import json
import sys

import pyatspi

WITH_TEXT = {"status bar", "notification", "alert", "log"}
WITH_VALUE = {"level bar", "progress bar", "slider"}


def attributes(acc):
    out = {}
    for pair in acc.getAttributes() or []:
        key, _, value = pair.partition(":")
        out[key] = value
    return out


def describe(acc):
    role = acc.getRoleName()
    item = {"role": role, "name": acc.name or ""}
    attrs = attributes(acc)
    if "container-live" in attrs or "live" in attrs:
        item["live"] = attrs.get("container-live") or attrs.get("live")
    if role in WITH_VALUE:
        try:
            item["value"] = acc.queryValue().currentValue
        except NotImplementedError:
            item["value"] = None
        item["valuetext"] = attrs.get("valuetext")
    if role in WITH_TEXT or "live" in item:
        try:
            text = acc.queryText()
            item["text"] = text.getText(0, -1)
        except NotImplementedError:
            item["text"] = None
    return item


def walk(acc, visit, depth=0):
    """Calls visit(acc) on every object under acc, depth first. Objects scrolled out of the
    window's view are visited too: a screen reader reaches them as well."""
    if acc is None or depth > 60:
        return
    try:
        visit(acc)
        for i in range(acc.childCount):
            walk(acc.getChildAtIndex(i), visit, depth + 1)
    except Exception:  # an object gone while being read
        return


def press(root, name):
    found = []

    def visit(acc):
        if not found and acc.getRoleName() == "push button" and acc.name == name:
            found.append(acc)

    walk(root, visit)
    if not found:
        return False
    action = found[0].queryAction()
    return bool(action.doAction(0))


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    apps = [a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.get_process_id() == pid]
    if command == "dump":
        out = []
        for app in apps:
            walk(app, lambda acc: out.append(describe(acc)))
        print(json.dumps(out))
    elif command == "press":
        print(json.dumps(any(press(app, sys.argv[3]) for app in apps)))
    else:
        raise SystemExit(f"unknown command {command}")


main()
