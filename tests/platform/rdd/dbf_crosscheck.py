#!/usr/bin/python3
"""Cross-checks of the table engine against independent code.

  dump <table.dbf>      prints the table as read by python3-dbfread (JSON)
  foreign <directory>   writes foreign.dbf/.dbt/.ntx the way other tools lay them out
"""
import datetime
import decimal
import json
import struct
import sys


def dump(path):
    import dbfread
    table = dbfread.DBF(path, encoding='cp850', load=True)

    def plain(v):
        if isinstance(v, (datetime.date, datetime.datetime)):
            return v.isoformat()
        if isinstance(v, decimal.Decimal):
            return str(v)
        return v

    out = {
        'fields': [[f.name, f.type, f.length, f.decimal_count] for f in table.fields],
        'records': [{k: plain(v) for k, v in r.items()} for r in table.records],
        'deleted': [{k: plain(v) for k, v in r.items()} for r in table.deleted],
    }
    print(json.dumps(out, ensure_ascii=True, sort_keys=True))


# --- a foreign DBF/DBT: 0x0D without 0x00, field offsets in the descriptors, year mod 100,
# memo blocks ended by one 0x1A, a block even for an empty memo, no 0x1A at the end.

FIELDS = [('NAME', 'C', 20, 0), ('BORN', 'D', 8, 0), ('AMT', 'N', 10, 2),
          ('OK', 'L', 1, 0), ('NOTES', 'M', 10, 0)]
ROWS = [
    (' ', 'Müller', '19450317', '   1234.50', 'T', 'Erste Zeile\r\nzweite Zeile'),
    ('*', 'Gelöscht', '        ', '     -2.25', 'F', ''),
    (' ', 'Straße', '20011231', '          ', ' ', 'ß' * 600),
]


def write_foreign_dbf(directory):
    memo = bytearray(512)
    struct.pack_into('<I', memo, 0, 1)
    records = bytearray()
    for flag, name, born, amt, ok, notes in ROWS:
        block = len(memo) // 512
        text = notes.encode('cp850') + b'\x1a'
        memo += text + b'\0' * (-len(text) % 512)
        rec = flag.encode() + name.encode('cp850').ljust(20) + born.encode() + amt.encode()
        rec += ok.encode() + str(block).rjust(10).encode()
        records += rec
    struct.pack_into('<I', memo, 0, len(memo) // 512)
    reclen = 1 + sum(f[2] for f in FIELDS)
    hdrlen = 32 + 32 * len(FIELDS) + 1
    head = struct.pack('<BBBBIHH', 0x83, 25, 6, 30, len(ROWS), hdrlen, reclen) + b'\0' * 20
    offset = 1
    for name, ftype, length, dec in FIELDS:
        head += name.encode().ljust(11, b'\0') + ftype.encode() + struct.pack('<I', offset)
        head += bytes([length, dec]) + b'\0' * 14
        offset += length
    head += b'\x0d'
    with open(f'{directory}/foreign.dbf', 'wb') as f:
        f.write(head + records)
    with open(f'{directory}/foreign.dbt', 'wb') as f:
        f.write(memo)


# --- a foreign NTX: leaves filled to the maximum, the offset table of every page rotated
# (items not in slot order), interior entries carrying real record numbers.

def write_foreign_ntx(directory, count=500):
    key_size = 10
    item = key_size + 8
    max_items = (1022 // (key_size + 10)) - 1
    if max_items % 2 and max_items > 2:
        max_items -= 1
    start = 2 * (max_items + 2)
    keys = sorted((f'K{(i * 7919) % 1000:05d}'.ljust(key_size), i + 1) for i in range(count))
    pages = []

    def page(entries, children):
        slots = list(range(max_items + 1))
        rot = len(pages) % (max_items + 1)
        slots = slots[rot:] + slots[:rot]
        b = bytearray(1024)
        struct.pack_into('<H', b, 0, len(entries))
        for i, s in enumerate(slots):
            struct.pack_into('<H', b, 2 + 2 * i, start + s * item)
        for i in range(len(entries) + 1):
            off = start + slots[i] * item
            struct.pack_into('<I', b, off, children[i] if children else 0)
            if i < len(entries):
                key, rec = entries[i]
                struct.pack_into('<I', b, off + 4, rec)
                b[off + 8:off + 8 + key_size] = key.encode()
        pages.append(b)
        return 1024 * len(pages)

    def build(level_keys):
        # full leaves, one separator between each pair; recurse on the separators
        leaves, seps, i = [], [], 0
        while i < len(level_keys):
            leaves.append(level_keys[i:i + max_items])
            i += max_items
            if i < len(level_keys):
                seps.append(level_keys[i])
                i += 1
        return leaves, seps

    leaves, seps = build(keys)
    leaf_offsets = [page(l, None) for l in leaves]
    # one interior level is enough for the test sizes
    assert len(seps) <= max_items
    root = page(seps, leaf_offsets) if seps else leaf_offsets[0]
    head = bytearray(1024)
    struct.pack_into('<HHIIHHHHH', head, 0, 6, 1, root, 0, item, key_size, 0, max_items,
                     max_items // 2)
    head[22:26] = b'CODE'
    with open(f'{directory}/foreign.ntx', 'wb') as f:
        f.write(head)
        for p in pages:
            f.write(p)
    for key, rec in keys:
        print(key, rec)


if __name__ == '__main__':
    if sys.argv[1] == 'dump':
        dump(sys.argv[2])
    elif sys.argv[1] == 'foreign':
        write_foreign_dbf(sys.argv[2])
        write_foreign_ntx(sys.argv[2])
