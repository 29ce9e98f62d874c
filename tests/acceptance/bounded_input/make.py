#!/usr/bin/env python3
# Writes the hostile packages and templates of the bounded-input scenarios: ARJ report packages
# from the members of ../earlier_package/cgsbB02.arj, code-table packages, Word templates.
import os, shutil, struct, subprocess, sys, tempfile, zipfile, zlib
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(here))
from arj_fixture import pack_arj
source = os.path.join(here, '..', 'earlier_package', 'cgsbB02.arj')

def members():
    with tempfile.TemporaryDirectory() as d:
        subprocess.run(['arj', 'e', '-y', '-i', source, d + '/'], check=True, stdout=subprocess.DEVNULL)
        return {n: open(os.path.join(d, n), 'rb').read() for n in sorted(os.listdir(d))}

def arj(name, members):
    return pack_arj(os.path.join(here, name), members)

def arj_claim(path, member, size):
    # The entry's header says it unpacks to `size` bytes; its checksum made to fit.
    d = bytearray(open(path, 'rb').read())
    i = d.find(member.encode() + b'\x00')
    h = d.rfind(b'\x60\xea', 0, i)
    s = struct.unpack_from('<H', d, h + 2)[0]
    struct.pack_into('<I', d, h + 4 + 16, size)
    struct.pack_into('<I', d, h + 4 + s, zlib.crc32(bytes(d[h + 4:h + 4 + s])) & 0xffffffff)
    open(path, 'wb').write(d)

def zip_claim(path, member, size):
    # Local header and central directory both say the member unpacks to `size` bytes.
    d = bytearray(open(path, 'rb').read())
    m = member.encode()
    at = 0
    while True:
        i = d.find(m, at)
        if i < 0: break
        if d[i - 30:i - 26] == b'PK\x03\x04': struct.pack_into('<I', d, i - 30 + 22, size)
        if d[i - 46:i - 42] == b'PK\x01\x02': struct.pack_into('<I', d, i - 46 + 24, size)
        at = i + 1
    open(path, 'wb').write(d)

def write_zip(name, entries):
    target = os.path.join(here, name)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as z:
        for n, data in entries:
            z.writestr(n, data)
    return target

m = members()
five = list(m.items())
# A package with an entry the load never reads, which says it unpacks to 3 GB.
p = arj('filler/cgsbB02.arj', five + [('filler.bin', b'\0' * 4096)])
arj_claim(p, 'filler.bin', 3000000000)
# A member that says it unpacks to 2 GB.
p = arj('huge/cgsbB02.arj', five)
arj_claim(p, 'vornB02.txt', 2100000000)
# The persons member with one line of 3 MB after two good ones.
persons = m['cgwcrB02.txt'].split(b'\r\n')
long_persons = b'\r\n'.join(persons[:2]) + b'\r\n' + b'x' * (3 << 20) + b'\r\n'
arj('longline/cgsbB02.arj', [(n, long_persons if n == 'cgwcrB02.txt' else d) for n, d in five])

# Code-table packages of the subject classification (xkflb.txt: xxdm, xxmc, endlevel, ...).
good = zipfile.ZipFile(os.path.join(here, '..', '..', '..', 'resources', 'codepackages', 'xkflb.zip')).read('xkflb.txt')
rows = good.split(b'\r\n')
p = write_zip('xkflb_huge/xkflb.zip', [('xkflb.txt', good)])
zip_claim(p, 'xkflb.txt', 1120000000)
write_zip('xkflb_twice/xkflb.zip', [('a/xkflb.txt', good), ('b/XKFLB.TXT', b'\r\n'.join(rows[:2]) + b'\r\n')])
write_zip('xkflb_longline/xkflb.zip', [('xkflb.txt', rows[0] + b'\r\n' + b'y' * (1 << 20) + b'\r\n')])

# Word templates: not a zip at all, and one whose document part says it unpacks to 3.3 GB.
os.makedirs(os.path.join(here, 'template_damaged'), exist_ok=True)
open(os.path.join(here, 'template_damaged', 'wcdwzs.docx'), 'wb').write(b'PK\x03\x04 damaged')
t = zipfile.ZipFile(os.path.join(here, '..', '..', '..', 'resources', 'templates', 'wcdwzs.docx'))
p = write_zip('template_huge/wcdwzs.docx', [(n, t.read(n)) for n in t.namelist()])
zip_claim(p, 'word/document.xml', 3300000000)
