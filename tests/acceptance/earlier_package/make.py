#!/usr/bin/env python3
# Writes the ARJ report packages of the earlier import scenario from their text members (GBK,
# TAB, CRLF), packed by the arj program as the sending installation packs them.
import json, os, shutil, struct, subprocess, sys, tempfile, zipfile, zlib
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(here))
from arj_fixture import pack_arj
cols = json.load(open(os.path.join(here, '..', 'report_package', 'columns.json')))

def line(table, f):
    return '\t'.join(f.get(c, '') for c in cols[table])

def member(table, rows):
    return ''.join(line(table, r) + '\r\n' for r in rows).encode('gbk')

records = [
    dict(item_4='2024000007', item_dqdm='B02', item_cglb='1', item_3='高产抗病小麦新品种选育', item_9='市农业科学研究所',
         item_sjdr='0', item_sjdc='1', item_51='2', item_52=' 一种小麦育种方法 ', item_56='ZL202410001234.5'),
    dict(item_4='2024000008', item_dqdm='B02', item_cglb='3', item_3='稻瘟病菌致病机理研究', item_9='市农业科学研究所',
         item_sjdr='1', item_sjdc='1'),
    dict(item_4='2024000009', item_dqdm='B02', item_cglb='2', item_3='县域科技创新政策研究', item_9='市科技信息研究所'),
]
units, persons, committee = [], [], []
for r in records:
    k = r['item_4']
    units.append(dict(item_4=k, item_dqdm='B02', item_176='1', item_170=r['item_9']))
    for p, n in ((1, '张伟'), (2, '李娜')):
        persons.append(dict(item_4=k, item_dqdm='B02', item_187=str(p), item_180=n))
    committee.append(dict(item_4=k, item_dqdm='B02', item_190='1', item_180='王教授'))
patents = [dict(item_4='2024000007', item_dqdm='B02', item_no='1', patent_no='ZL202410009999.1',
                patent_name='一种抗病检测方法', patent_st='2', patent_ty='1')]

def package(coded, patents_member=False, persons_member=True, vorn=None, extra=None):
    c = 'B02' if coded else ''
    m = [('vorn' + c + '.txt', member('vorn', records) if vorn is None else vorn),
         (('cgdw' if coded else 'cgwcdw') + c + '.txt', member('cgwcdw', units))]
    if persons_member: m.append(('cgwcr' + c + '.txt', member('cgwcr', persons)))
    m.append((('jdmd' if coded else 'jdwyhmd') + c + '.txt', member('jdwyhmd', committee)))
    if patents_member: m.append(('zlqk' + c + '.txt', member('zlqk', patents)))
    if extra: m.append(extra)
    return m

def arj(name, members):
    return pack_arj(os.path.join(here, name), members)

arj('cgsbB02.arj', package(True))
arj('cgsbqy.arj', package(False, patents_member=True))
arj('wrongname/cgsbB03.arj', package(True))
arj('nopersons/cgsbB02.arj', package(True, persons_member=False))
arj('emptyrecords/cgsbB02.arj', package(True, vorn=b''))
arj('shortline/cgsbB02.arj', package(True, vorn=member('vorn', records) + '2024000010\tB02\t1\r\n'.encode('gbk')))
t = arj('truncated/cgsbB02.arj', package(True))
data = open(t, 'rb').read()
open(t, 'wb').write(data[:len(data) // 2])
# arj keeps no "..": the stored name is changed afterwards, with its header's checksum.
e = arj('escape/cgsbB02.arj', package(True, extra=('zz_x.txt', b'escaped')))
d = bytearray(open(e, 'rb').read())
o = b'zz_x.txt\x00'
i = d.find(o)
h = d.rfind(b'\x60\xea', 0, i)
s = struct.unpack_from('<H', d, h + 2)[0]
d[i:i + len(o)] = b'../x.txt\x00'
struct.pack_into('<I', d, h + 4 + s, zlib.crc32(bytes(d[h + 4:h + 4 + s])) & 0xffffffff)
open(e, 'wb').write(d)
os.makedirs(os.path.join(here, 'zip'), exist_ok=True)
with zipfile.ZipFile(os.path.join(here, 'zip', 'cgsbqy.zip'), 'w') as z:
    for n, data in package(False):
        z.writestr(n, data)
# The first volume of a package split by arj at 10 KB (90 records stored, packed last): it holds
# the other members whole and part of the records, and arj unpacks that part without a word.
many = [dict(r, item_4='2024%06d' % (100 + 3 * i + k), item_3=r['item_3'] + str(i))
        for i in range(30) for k, r in enumerate(records)]
with tempfile.TemporaryDirectory() as d:
    ms = package(True, vorn=member('vorn', many))
    ms = ms[1:] + ms[:1]
    for n, data in ms:
        open(os.path.join(d, n), 'wb').write(data)
    os.makedirs(os.path.join(d, 'out'))
    subprocess.run(['arj', 'a', '-m0', '-v10K', '-e', '-y', '-i', os.path.join(d, 'out', 'cgsbB02.arj')] +
                   [n for n, _ in ms], cwd=d, check=True, stdout=subprocess.DEVNULL)
    os.makedirs(os.path.join(here, 'split'), exist_ok=True)
    shutil.copyfile(os.path.join(d, 'out', 'cgsbB02.arj'), os.path.join(here, 'split', 'cgsbB02.arj'))
