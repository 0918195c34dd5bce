#!/usr/bin/env python3
"""The include graph of one source folder, in floors, and the calls between its files.

A unit is a header with its source file of the same name (x.h + x.cpp). Each unit stands on
a floor above every unit it includes; units that include each other, directly or through
others, would share one: that knot, and any file that includes one including it back, is
reported, and the exit status is 1.

Given the folder's object files (built with debug information), the calls are checked too.
A unit then also holds every source file that defines a function or variable one of its
headers declares (a class's methods spread over several files, the parts of one unit sharing
an internal header): which header declares what a file uses is read from the file's debug
information, who defines it from the symbols of the objects. Every call or use from one unit
of another must go to a unit it stands on (includes, directly or through others): a call to a
unit that includes the caller's is an arrow back up, reported with the function, and the exit
status is 1.

Usage: include_floors.py SRC_DIR FOLDER [OBJECT ...]   (e.g. src platform/rdd)
"""
import collections
import os
import re
import subprocess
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


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def source_of(obj):
    """"x.cpp" of ".../x.cpp.o"."""
    name = os.path.basename(obj)
    return name[:-2] if name.endswith('.o') else name


def symbols(obj):
    """(defined, undefined): the object's global symbols (mangled), weak ones left out."""
    defined, undefined = set(), set()
    for line in run('nm', obj).splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] == 'U':
            undefined.add(parts[1])
        elif len(parts) == 3 and parts[1] in 'TDBR':
            defined.add(parts[2])
    return defined, undefined


STRING = re.compile(r'(?:\(indirect (?:line )?string, offset: 0x[0-9a-f]+\): )?(.*)$')


def declaring_files(obj, folder_tail):
    """mangled name -> the file of the folder (bare name) that declares it, as the object's
    debug information says. The folder is known by the end of its path (`folder_tail`, e.g.
    src/platform/rdd): an object taken from the compiler cache may name another checkout."""
    dirs, names, table = {}, {}, None
    for line in run('readelf', '--debug-dump=line', obj).splitlines():
        if 'The Directory Table' in line:
            table = dirs
        elif 'The File Name Table' in line:
            table = names
        elif table is not None:
            m = re.match(r'\s+(\d+)\t(?:(\d+)\t)?(.*)$', line)
            if not m:
                if not line.strip() or 'Line Number Statements' in line:
                    table = None if table is names else table
                continue
            text = STRING.match(m.group(3)).group(1)
            if table is dirs:
                dirs[int(m.group(1))] = text
            else:
                names[int(m.group(1))] = (int(m.group(2)), text)
    comp_dir = dirs.get(0, '')
    in_folder = {}
    for n, (d, name) in names.items():
        path = os.path.normpath(os.path.join(comp_dir, dirs.get(d, ''), name))
        if os.path.dirname(path).endswith('/' + folder_tail):
            in_folder[n] = name
    declared, file_no, linkage = {}, None, None

    def close():
        if file_no in in_folder and linkage:
            declared[linkage] = in_folder[file_no]

    for line in run('readelf', '--debug-dump=info', obj).splitlines():
        if 'Abbrev Number' in line:
            close()
            file_no, linkage = None, None
        elif 'DW_AT_decl_file' in line:
            file_no = int(line.rsplit(':', 1)[1])
        elif 'DW_AT_linkage_name' in line or 'DW_AT_MIPS_linkage_name' in line:
            linkage = line.rsplit(': ', 1)[1].strip()
    close()
    return declared


def calls(objects, folder_tail):
    """[(calling file, defining file, declaring file, mangled name)] between files of the folder."""
    defined_in, undefined = {}, {}
    for obj in objects:
        d, u = symbols(obj)
        for name in d:
            defined_in.setdefault(name, source_of(obj))
        undefined[obj] = u
    found = []
    for obj in objects:
        wanted = {n for n in undefined[obj] if n in defined_in}
        if not wanted:
            continue
        declared = declaring_files(obj, folder_tail)
        if not declared:
            sys.exit(f'{obj}: no debug information naming the folder\'s headers (build with -g)')
        for name in sorted(wanted):
            found.append((source_of(obj), defined_in[name], declared.get(name), name))
    return found


def demangle(name):
    try:
        return run('c++filt', name).strip()
    except (OSError, subprocess.CalledProcessError):
        return name


def main():
    src, folder, objects = sys.argv[1], sys.argv[2], sys.argv[3:]
    files = includes(src, folder)
    unit = lambda f: f.rsplit('.', 1)[0]
    # A file defining what another unit's header declares is a part of that unit.
    tail = os.path.join(os.path.basename(os.path.abspath(src)), os.path.normpath(folder))
    found = calls(objects, tail) if objects else []
    joined = {}

    def root(u):
        while joined.get(u, u) != u:
            u = joined[u]
        return u

    for _, definer, declarer, _ in found:
        # Only a header joins units: a source that declares for itself what it calls (no
        # header) stands where its includes put it, and its call is checked below.
        if declarer and declarer.endswith('.h'):
            a, b = root(unit(definer)), root(unit(declarer))
            if a != b:
                joined[max(a, b)] = min(a, b)
    whole = lambda u: '+'.join(sorted(v for v in {unit(f) for f in files} if root(v) == root(u)))
    unit_of = lambda f: whole(unit(f))
    units = collections.defaultdict(set)
    for f, targets in files.items():
        units.setdefault(unit_of(f), set())
        units[unit_of(f)] |= {unit_of(t) for t in targets if unit_of(t) != unit_of(f)}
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

    def stands_on(u):
        seen, todo = set(), [u]
        while todo:
            for w in units[todo.pop()]:
                if w not in seen:
                    seen.add(w)
                    todo.append(w)
        return seen

    below = {u: stands_on(u) for u in units}
    for caller, definer, declarer, name in found:
        a, b = unit_of(caller), unit_of(definer)
        if a != b and b not in below[a]:
            how = f'declared in {declarer}' if declarer else 'declared nowhere in the folder'
            print(f'call up: {caller} ({a}) uses {demangle(name)}, defined in {definer} ({b}), {how}')
            bad = True
    if objects:
        print(f'{len(found)} uses between files checked')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
