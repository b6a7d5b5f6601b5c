#!/usr/bin/env python3
"""Plays a scenario twice, as it is and with `lose-context` at some moments, and checks
that both give the same trace and the same shots, byte for byte.

  lost_context.py --run build/bin/hotdog --script S.script [--assets DIR] AT...
  lost_context.py --emit OUT.script --script S.script AT...   (only writes the script with
                                                                 the losses, for the page)

Each AT is LINE:SECONDS: line LINE of the script is a `wait`, and the context is lost
that many seconds into it (the wait's whole length: just after it).
"""

import argparse
import os
import subprocess
import sys
import tempfile


def with_losses(lines, moments):
    out = list(lines)
    # From the last moment back, so earlier line numbers still point where they did.
    for line, seconds in sorted(moments, reverse=True):
        words = out[line - 1].split('#')[0].split()
        if len(words) != 2 or words[0] != 'wait':
            sys.exit(f'line {line} is no wait: {out[line - 1]!r}')
        total = float(words[1])
        if not 0 < seconds <= total:
            sys.exit(f'line {line}: {seconds} s is not within its wait of {total} s')
        split = [f'wait {seconds}', 'lose-context']
        if seconds < total:
            split.append(f'wait {total - seconds:.4f}')
        out[line - 1:line] = split
    return out


def play(args, script_lines, folder):
    script = os.path.join(folder, 'run.script')
    with open(script, 'w') as f:
        f.write('\n'.join(script_lines) + '\n')
    shots = os.path.join(folder, 'shots')
    data = os.path.join(folder, 'data')
    os.makedirs(shots)
    cmd = [args.run, '--headless', '--script', script, '--trace', os.path.join(folder, 'trace.jsonl'),
           '--shots', shots, '--data', data]
    if args.assets:
        cmd += ['--assets', args.assets]
    result = subprocess.run(cmd, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f'{" ".join(cmd)} ended with {result.returncode}:\n{result.stderr}')
    with open(os.path.join(folder, 'trace.jsonl')) as f:
        trace = f.read()
    pictures = {}
    for name in sorted(os.listdir(shots)):
        with open(os.path.join(shots, name), 'rb') as f:
            pictures[name] = f.read()
    return trace, pictures


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--run')
    p.add_argument('--emit')
    p.add_argument('--script', required=True)
    p.add_argument('--assets')
    p.add_argument('at', nargs='+')
    args = p.parse_args()
    moments = []
    for at in args.at:
        line, seconds = at.split(':')
        moments.append((int(line), float(seconds)))
    with open(args.script) as f:
        lines = f.read().splitlines()
    if args.emit:
        with open(args.emit, 'w') as f:
            f.write('\n'.join(with_losses(lines, moments)) + '\n')
        return 0
    if not args.run:
        p.error('--run or --emit is needed')
    with tempfile.TemporaryDirectory() as plain, tempfile.TemporaryDirectory() as lost:
        want_trace, want_shots = play(args, lines, plain)
        got_trace, got_shots = play(args, with_losses(lines, moments), lost)
    failed = False
    want, got = want_trace.splitlines(), got_trace.splitlines()
    for i in range(max(len(want), len(got))):
        w = want[i] if i < len(want) else '(none)'
        g = got[i] if i < len(got) else '(none)'
        if w != g:
            print(f'event {i + 1} differs\n  plain: {w}\n  lost:  {g}')
            failed = True
            break
    if sorted(want_shots) != sorted(got_shots):
        print(f'shots: plain {sorted(want_shots)}, lost {sorted(got_shots)}')
        failed = True
    for name in sorted(set(want_shots) & set(got_shots)):
        if want_shots[name] != got_shots[name]:
            print(f'{name} differs')
            failed = True
    if failed:
        return 1
    print(f'{len(want)} events and {len(want_shots)} shots alike with the context lost at {" ".join(args.at)}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
