#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Reads brendlum-check's or brendlum-repair's JSON report (--json) from the
# file named, with
# Python's own JSON parser, strictly: UTF-8, one object a line, every line
# ended, no key twice. Prints its facts one a line, for a test to set beside
# those of the report's lines:
#   file NAME_HEX PAGES_CHECKED PAGES_WRONG PAGES_SAFE STATUS LISTED NOT_LISTED
#   repaired NAME_HEX PAGES_CHECKED PAGES_WRONG RESTAMPED SET_BACK LEFT DRY_RUN STATUS
#                                         (brendlum-repair's file)
#   finding REASON PAGE STORED RIGHT      (a wrong page, by its reason's kind)
#   finding REASON PAGE STORED RIGHT REPAIR   (brendlum-repair's: what was done,
#                                         "left/WHY" for a page left)
#   finding KIND                          (any other finding)
#   cut NAME_HEX                          (a file whose walk a signal cut, either
#                                         program's; its findings follow)
#   unreadable_file NAME_HEX ERRNO        (unreadable_folder the same)
#   summary FILES FILES_WRONG PAGES_WRONG PAGES_SAFE
#   repair_summary WHOLE IN_PART LEFT RESTAMPED SET_BACK PAGES_LEFT JOURNAL
#                                         (JOURNAL its name in hex, or -)
# and exits with 1, saying why, at anything else.
import json
import sys


def unique_keys(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("a key twice: %r" % keys)
    return dict(pairs)


def name_hex(o):
    if ("name" in o) == ("name_bytes" in o):
        raise ValueError("not one of name and name_bytes: %r" % o)
    if "name" in o:
        return o["name"].encode("utf-8").hex()
    raw = bytes.fromhex(o["name_bytes"])
    try:
        raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.hex()
    raise ValueError("name_bytes for a UTF-8 name: %r" % o)


def integer(o, key):
    value = o[key]
    if not isinstance(value, int) or isinstance(value, bool) or value < 0:
        raise ValueError("%s is no count: %r" % (key, o))
    return value


def finding_facts(f):
    integer(f, "page")
    integer(f, "offset")
    if f["kind"] != "wrong_page":
        return "finding %s" % f["kind"]
    if f["safe"] not in (True, False):
        raise ValueError("safe: %r" % f)
    line = "finding %s %d %s %s" % (f["reason"]["kind"], f["page"], f["stored"], f["right"])
    if "repair" not in f:
        return line
    done = f["repair"]
    if done not in ("restamped", "bit_set_back", "would_restamp", "would_set_bit_back", "left"):
        raise ValueError("repair: %r" % f)
    if (done == "left") != ("left_because" in f):
        raise ValueError("left and left_because: %r" % f)
    if f.get("text_kept") is True and f["reason"]["kind"] != "header_text_bit":
        raise ValueError("text_kept: %r" % f)
    return "%s %s%s" % (line, done, "/" + f["left_because"] if done == "left" else "")


def facts(o):
    kind = o["kind"]
    if kind == "file" and "ended_by_signal" in o:
        if o["ended_by_signal"] is not True or any(k in o for k in ("pages_checked", "status", "listed")):
            raise ValueError("ended_by_signal: %r" % o)
        return ["cut %s" % name_hex(o)] + [finding_facts(f) for f in o["findings"]]
    if kind == "file" and "pages_restamped" in o:
        if o["dry_run"] not in (True, False):
            raise ValueError("dry_run: %r" % o)
        lines = ["repaired %s %d %d %d %d %d %s %d" % (
            name_hex(o), integer(o, "pages_checked"), integer(o, "pages_wrong"), integer(o, "pages_restamped"),
            integer(o, "pages_set_back"), integer(o, "pages_left"), "true" if o["dry_run"] else "false",
            integer(o, "status"))]
        return lines + [finding_facts(f) for f in o["findings"]]
    if kind == "file":
        lines = ["file %s %d %d %d %d %s %s" % (name_hex(o), integer(o, "pages_checked"), integer(o, "pages_wrong"),
                                                integer(o, "pages_safe"), integer(o, "status"),
                                                "true" if o["listed"] is True else "false",
                                                o.get("not_listed", "-"))]
        if (o["listed"] is True) == ("not_listed" in o):
            raise ValueError("listed and not_listed: %r" % o)
        return lines + [finding_facts(f) for f in o["findings"]]
    if kind in ("unreadable_file", "unreadable_folder"):
        if not o["errno"].startswith("E") or not o["error"] or o["status"] != 2:
            raise ValueError("errno: %r" % o)
        return ["%s %s %s" % (kind, name_hex(o), o["errno"])]
    if kind == "summary":
        lines = ["summary %d %d %d %d" % (integer(o, "files"), integer(o, "files_wrong"), integer(o, "pages_wrong"),
                                          integer(o, "pages_safe"))]
        if "files_repaired_whole" in o:
            journal = "-"
            if o.get("journal", 0) is not None:
                journal = name_hex({"name": o["journal"]} if "journal" in o else {"name_bytes": o["journal_bytes"]})
            lines.append("repair_summary %d %d %d %d %d %d %s" % (
                integer(o, "files_repaired_whole"), integer(o, "files_repaired_in_part"), integer(o, "files_left"),
                integer(o, "pages_restamped"), integer(o, "pages_set_back"), integer(o, "pages_left"), journal))
        return lines
    raise ValueError("unknown kind: %r" % o)


def main():
    with open(sys.argv[1], "rb") as f:
        text = f.read().decode("utf-8")
    if text and not text.endswith("\n"):
        raise ValueError("the last line is not ended")
    out = []
    for line in text.split("\n")[:-1]:
        out += facts(json.loads(line.rstrip("\r"), object_pairs_hook=unique_keys))
    sys.stdout.write("".join(l + "\n" for l in out))


if __name__ == "__main__":
    try:
        main()
    except (ValueError, KeyError, TypeError) as e:
        sys.stderr.write("json_facts: %s\n" % e)
        sys.exit(1)
