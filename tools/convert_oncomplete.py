#!/usr/bin/env python3
"""Rewrites tween completions named by text into member pointers.

    .oncomplete = "applyDrag"   ->   .oncomplete = &Script_12::applyDrag

inside `void Script_12::btnMachine() { ... }`: the class is the one whose member function the call sits
in (a step of a base class, such as StageController::pauseWheels, is named through the derived class just
the same). Run from the repository's root, with files or folders (default: src tests bench tools):

    tools/convert_oncomplete.py            # rewrites in place, lists what it could not do
    tools/convert_oncomplete.py --check    # only lists; exits 1 when anything is left to convert

What it cannot place (a call outside a member function defined as `Class::name(...)`), and every use of
the old one-for-all request type `Tween` (a variable or member that needs its kind: MoveTween,
RotateTween, ScaleTween or ShakeTween), it lists as FILE:LINE for a hand to finish.
"""
import os
import re
import sys

COMPLETION = re.compile(r'\.oncomplete\s*=\s*"(\w+)"')
# A member function defined out of its class, at the start of a line: `void Script_9::placeStack() {`,
# `Sequence Script_13::pauseWheel() {`, `Script_20::Script_20() : ...`.
DEFINITION = re.compile(r'^(?:[\w:<>,&*\s]+\s)?(\w+)::~?\w+\s*\(')
OLD_TYPE = re.compile(r'(?<![\w:])(?:loaf::)?Tween(?![\w])')


def files_under(paths):
    for p in paths:
        if os.path.isfile(p):
            yield p
            continue
        for root, _, names in os.walk(p):
            if '/build' in root or root.startswith('build'):
                continue
            for n in sorted(names):
                if n.endswith(('.cpp', '.hpp')):
                    yield os.path.join(root, n)


def convert(path, check):
    with open(path, encoding='utf-8') as f:
        lines = f.readlines()
    cls = None
    changed = False
    left = []
    for i, line in enumerate(lines):
        m = DEFINITION.match(line)
        if m and not line.startswith((' ', '\t', '#', '/')):
            cls = m.group(1)
        if COMPLETION.search(line):
            if cls is None:
                left.append(f'{path}:{i + 1}: oncomplete by text outside a member function: name the step '
                            f'by member pointer by hand')
            elif not check:
                lines[i] = COMPLETION.sub(lambda mm: f'.oncomplete = &{cls}::{mm.group(1)}', line)
                changed = True
            else:
                left.append(f'{path}:{i + 1}: .oncomplete = "{COMPLETION.search(line).group(1)}" -> '
                            f'&{cls}::{COMPLETION.search(line).group(1)}')
        code = line.split('//', 1)[0]
        if OLD_TYPE.search(code) and not re.match(r'\s*(#include|TEST|using Tween)', code) and 'tweeny' not in path:
            left.append(f'{path}:{i + 1}: the request type Tween: give it its kind (MoveTween, RotateTween, '
                        f'ScaleTween or ShakeTween)')
    if changed:
        with open(path, 'w', encoding='utf-8') as f:
            f.writelines(lines)
    return left


def main(argv):
    check = '--check' in argv
    paths = [a for a in argv if not a.startswith('--')] or ['src', 'tests', 'bench', 'tools']
    left = []
    for path in files_under(paths):
        if path.endswith('platform/engine/tween.hpp'):
            continue
        left += convert(path, check)
    for line in left:
        print(line)
    return 1 if left else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
