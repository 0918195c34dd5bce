#!/usr/bin/env python3
"""The include graph of one source folder, in floors.

A unit is a header with its source file of the same name (x.h + x.cpp). Each unit stands on
a floor above every unit it includes; units that include each other, directly or through
others, would share one: that knot, and any file that includes one including it back, is
reported, and the exit status is 1.

Usage: include_floors.py SRC_DIR FOLDER   (e.g. src platform/rdd)
"""
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def includes(src, folder):
    """file -> the files of the same folder it includes."""
    d = os.path.join(src, folder)
    edges = {}
    for f in sorted(os.listdir(d)):
        if not f.endswith(('.h', '.cpp')):
            continue
        edges[f] = set()
        with open(os.path.join(d, f), encoding='utf-8', errors='replace') as text:
            for line in text:
                m = INCLUDE.match(line)
                if m and m.group(1).startswith(folder + '/'):
                    edges[f].add(os.path.basename(m.group(1)))
    return edges


def knots(nodes, edges):
    """The strongly connected parts of the graph (Tarjan), each sorted."""
    index, low, stack, on, parts = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            parts.append(sorted(part))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return parts


def main():
    src, folder = sys.argv[1], sys.argv[2]
    files = includes(src, folder)
    unit = lambda f: f.rsplit('.', 1)[0]
    units = collections.defaultdict(set)
    for f, targets in files.items():
        units.setdefault(unit(f), set())
        units[unit(f)] |= {unit(t) for t in targets if unit(t) != unit(f)}
    bad = False
    for part in knots(files, files):
        if len(part) > 1:
            print('files including each other:', ', '.join(part))
            bad = True
    parts = knots(units, units)
    for part in parts:
        if len(part) > 1:
            print('units including each other:', ', '.join(part))
            for u in part:
                print('   ', u, '->', ', '.join(sorted(units[u] & set(part))))
            bad = True
    part_of = {u: i for i, part in enumerate(parts) for u in part}
    floor = {}

    def floor_of(i):
        if i not in floor:
            below = {part_of[w] for u in parts[i] for w in units[u]} - {i}
            floor[i] = 1 + max((floor_of(j) for j in below), default=-1)
        return floor[i]

    by_floor = collections.defaultdict(list)
    for i, part in enumerate(parts):
        by_floor[floor_of(i)].append('+'.join(part))
    for k in sorted(by_floor):
        print(f'floor {k}: ' + ', '.join(sorted(by_floor[k])))
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
