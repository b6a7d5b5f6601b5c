#!/usr/bin/env python3
"""Checks a headless trace (JSON Lines) against an .expect file, optionally running the
game first.

  check_trace.py --trace TRACE.jsonl EXPECT
  check_trace.py --run build/bin/hotdog --script S.script [--assets DIR] [--shots DIR] EXPECT

With --run the game runs headless on a fresh, empty settings folder (a first launch),
writing its trace to a temporary file, and the trace is then checked.

An .expect file lists events that must appear in this order, one per line:

  [TIME] EV [FIELD=VALUE | FIELD~REGEX]...      an event that must come next (others may
                                                come between)
  [TIME] !EV [FIELD=VALUE | FIELD~REGEX]...     no such event between the events matched
                                                by the lines around it (or the trace end)

  TIME   @T or @A..B      absolute simulated time (@T allows a frame either way)
         +D or +A..B      time since the event matched by the previous positive line
  VALUE  a JSON value (3.1, true, "tap sound.mp3", ["a","b"]) or a bare word; numbers
         match within 0.01, or within T when written V+-T; quote with '' or "" as in a shell
  dump   the fields must all hold for one node somewhere in the dumped tree; a lone |
         starts the fields of another node that the same dump must also hold

Blank lines and lines starting with # are skipped.
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

FRAME = 1.0 / 60.0
TRACE_PRECISION = 0.0015  # traces print times to the millisecond
NUM_TOLERANCE = 0.01


class ExpectError(Exception):
    pass


def parse_value(text):
    m = re.fullmatch(r"(-?[0-9.]+(?:e-?[0-9]+)?)\+-([0-9.]+)", text)
    if m:
        return float(m.group(1)), float(m.group(2))
    try:
        return json.loads(text), None
    except ValueError:
        return text, None


def parse_time(token):
    relative = token[0] == "+"
    body = token[1:]
    if ".." in body:
        lo, hi = body.split("..", 1)
        return relative, float(lo), float(hi)
    t = float(body)
    return relative, t - FRAME - TRACE_PRECISION, t + FRAME + TRACE_PRECISION


class Expectation:
    def __init__(self, number, line):
        self.number = number
        self.text = line
        tokens = shlex.split(line)
        self.time = None
        if tokens and tokens[0][0] in "@+" and len(tokens[0]) > 1 and (tokens[0][1].isdigit() or tokens[0][1] == "."):
            self.time = parse_time(tokens.pop(0))
        if not tokens:
            raise ExpectError(f"line {number}: an event kind is missing")
        ev = tokens.pop(0)
        self.negative = ev.startswith("!")
        self.ev = ev.lstrip("!")
        self.fields = []
        self.nodes = [self.fields]  # dump: one list of fields per node
        for tok in tokens:
            if tok == "|" and self.ev == "dump":
                self.fields = []
                self.nodes.append(self.fields)
                continue
            m = re.fullmatch(r"([A-Za-z_][\w.-]*)(=|~)(.*)", tok, re.S)
            if not m:
                raise ExpectError(f"line {number}: expected FIELD=VALUE or FIELD~REGEX, got {tok!r}")
            key, op, raw = m.groups()
            if op == "~":
                self.fields.append((key, op, re.compile(raw), None))
            else:
                value, tol = parse_value(raw)
                self.fields.append((key, op, value, tol))

    def field_matches(self, obj, key, op, want, tol):
        if key not in obj:
            return False
        have = obj[key]
        if op == "~":
            return isinstance(have, str) and want.search(have) is not None
        if isinstance(want, bool) or isinstance(have, bool):
            return have is want or have == want and type(have) is type(want)
        if isinstance(want, (int, float)) and isinstance(have, (int, float)):
            return abs(have - want) <= (tol if tol is not None else NUM_TOLERANCE)
        if isinstance(want, str) and not isinstance(have, str):
            return str(have) == want
        return have == want

    def node_matches(self, node, fields):
        if all(self.field_matches(node, *f) for f in fields):
            return True
        return any(self.node_matches(child, fields) for child in node.get("children", []))

    def matches(self, event, anchor_time):
        if event.get("ev") != self.ev:
            return False
        if self.time is not None:
            relative, lo, hi = self.time
            base = anchor_time if relative else 0.0
            if not (base + lo <= event["t"] <= base + hi):
                return False
        if self.ev == "dump":
            return all(self.node_matches(event.get("root", {}), fields) for fields in self.nodes)
        return all(self.field_matches(event, *f) for f in self.fields)


def load_expectations(path):
    items = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            items.append(Expectation(number, line))
    if not items:
        raise ExpectError(f"{path}: no expectations")
    return items


def load_trace(path):
    events = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            raw = raw.strip()
            if not raw:
                continue
            try:
                ev = json.loads(raw)
            except ValueError as e:
                raise ExpectError(f"trace line {number}: not JSON ({e})")
            if not isinstance(ev, dict) or "t" not in ev or "ev" not in ev:
                raise ExpectError(f"trace line {number}: an event needs 't' and 'ev'")
            events.append(ev)
    return events


def brief(event):
    if event.get("ev") == "dump":
        return f"t={event['t']:.3f} dump"
    return json.dumps(event, ensure_ascii=False)


def check(events, expectations):
    """Returns a list of failure messages (empty when the trace meets every line)."""
    cursor = 0  # index of the first event not yet passed
    anchor_time = 0.0
    pending_negatives = []
    failures = []

    def check_negatives(end):
        for neg in pending_negatives:
            for ev in events[cursor:end]:
                if neg.matches(ev, anchor_time):
                    failures.append(f"line {neg.number}: unexpected event {brief(ev)}\n    (rule: {neg.text})")
                    break
        pending_negatives.clear()

    for exp in expectations:
        if exp.negative:
            pending_negatives.append(exp)
            continue
        found = next((i for i in range(cursor, len(events)) if exp.matches(events[i], anchor_time)), None)
        if found is None:
            near = [brief(e) for e in events[cursor:] if e.get("ev") == exp.ev][:5]
            last = brief(events[cursor - 1]) if cursor > 0 else "the start of the trace"
            msg = f"line {exp.number}: not found after {last}:\n    {exp.text}"
            if near:
                msg += "\n    later events of that kind:\n      " + "\n      ".join(near)
            failures.append(msg)
            return failures
        check_negatives(found)
        cursor = found + 1
        anchor_time = events[found]["t"]
    check_negatives(len(events))
    return failures


def run_game(args, trace_path):
    with tempfile.TemporaryDirectory(prefix="hdk-data-") as data:
        cmd = [args.run, "--headless", "--script", args.script, "--trace", trace_path, "--data", data]
        if args.assets:
            cmd += ["--assets", args.assets]
        if args.shots:
            os.makedirs(args.shots, exist_ok=True)
            cmd += ["--shots", args.shots]
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=args.timeout)
        if proc.returncode != 0:
            sys.stderr.write(proc.stderr)
            raise ExpectError(f"{' '.join(cmd)} exited with status {proc.returncode}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("expect")
    ap.add_argument("--trace", help="trace to check (written there when --run is given)")
    ap.add_argument("--run", help="the game executable to run headless first")
    ap.add_argument("--script", help="scenario script for --run")
    ap.add_argument("--assets")
    ap.add_argument("--shots")
    ap.add_argument("--timeout", type=float, default=240)
    args = ap.parse_args()
    try:
        expectations = load_expectations(args.expect)
        if args.run:
            if not args.script:
                raise ExpectError("--run needs --script")
            if args.trace:
                run_game(args, args.trace)
                events = load_trace(args.trace)
            else:
                with tempfile.TemporaryDirectory(prefix="hdk-trace-") as tmp:
                    path = os.path.join(tmp, "trace.jsonl")
                    run_game(args, path)
                    events = load_trace(path)
        elif args.trace:
            events = load_trace(args.trace)
        else:
            raise ExpectError("give --trace, or --run with --script")
        failures = check(events, expectations)
    except (ExpectError, OSError, subprocess.TimeoutExpired) as e:
        print(f"check_trace: {e}", file=sys.stderr)
        return 1
    name = os.path.basename(args.expect)
    if failures:
        print(f"{name}: {len(failures)} expectation(s) not met", file=sys.stderr)
        for f in failures:
            print("  " + f, file=sys.stderr)
        return 1
    print(f"{name}: {sum(not e.negative for e in expectations)} events in order, "
          f"{sum(e.negative for e in expectations)} exclusions hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
