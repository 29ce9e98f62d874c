#!/usr/bin/env python3
# Writes packages whose member fails its check: one bit flipped in a stored member's data (its
# CRC no longer fits), or the member whole and its CRC field wrong in both headers.
import os, struct, subprocess, sys, tempfile, zipfile
here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)

def members(path):
    with zipfile.ZipFile(path) as z:
        return [(i.filename, z.read(i)) for i in z.infolist()]

def stored(target, ms):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with zipfile.ZipFile(target, 'w', zipfile.ZIP_STORED) as z:
        for n, data in ms:
            z.writestr(zipfile.ZipInfo(n, (2024, 6, 1, 12, 0, 0)), data)
    return target

def flip(target, text, at):
    d = bytearray(open(target, 'rb').read())
    i = d.find(text)
    assert i >= 0
    d[i + at] ^= 1
    open(target, 'wb').write(bytes(d))

def wrong_crc(target, member):
    with zipfile.ZipFile(target) as z:
        info = z.getinfo(member)
    d = bytearray(open(target, 'rb').read())
    crc = struct.pack('<I', info.CRC ^ 0x00010000)
    assert d[info.header_offset:info.header_offset + 4] == b'PK\x03\x04'
    d[info.header_offset + 14:info.header_offset + 18] = crc
    c = d.find(b'PK\x01\x02' + d[info.header_offset + 4:info.header_offset + 6])
    while d[c + 46:c + 46 + len(member)] != member.encode():
        c = d.find(b'PK\x01\x02', c + 4)
    d[c + 16:c + 20] = crc
    open(target, 'wb').write(bytes(d))

# The report package: the first record's date 2024-03-01 would read 2024-02-01.
report = members(os.path.join(root, 'report_package', 'cgsbB02.zip'))
flip(stored(os.path.join(here, 'flipped', 'cgsbB02.zip'), report), b'2024-03-01', 6)
wrong_crc(stored(os.path.join(here, 'crc', 'cgsbB02.zip'), report), 'vornB02.TXT')

# The code table: code 012 would read 013.
codes = members(os.path.join(root, '..', '..', 'resources', 'codepackages', 'lsbwb.zip'))
flip(stored(os.path.join(here, 'flipped', 'lsbwb.zip'), codes), b'012\t', 2)
wrong_crc(stored(os.path.join(here, 'crc', 'lsbwb.zip'), codes), 'lsbwb.txt')

# The earlier ARJ package, its members stored: the first record's number 2024000007 would read
# 2024000006.
with tempfile.TemporaryDirectory() as d:
    subprocess.run(['arj', 'e', '-y', '-i', os.path.join(root, 'earlier_package', 'cgsbB02.arj'), d + '/'],
                   check=True, stdout=subprocess.DEVNULL)
    names = ['vornB02.txt'] + sorted(n for n in os.listdir(d) if n != 'vornB02.txt')
    target = os.path.join(here, 'flipped', 'cgsbB02.arj')
    if os.path.exists(target): os.remove(target)
    subprocess.run(['arj', 'a', '-m0', '-e', '-y', '-i', target] + names, cwd=d, check=True,
                   stdout=subprocess.DEVNULL)
flip(target, b'2024000007', 9)
