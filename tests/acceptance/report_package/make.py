#!/usr/bin/env python3
# Writes the report packages of the import scenarios from their text members (GBK, TAB, CRLF).
import json, os, sys, zipfile
here = os.path.dirname(os.path.abspath(__file__))
cols = json.load(open(os.path.join(here, 'columns.json')))

def line(table, f):
    return '\t'.join(f.get(c, '') for c in cols[table])

def member(table, rows, enc='gbk'):
    return ''.join(line(table, r) + '\r\n' for r in rows).encode(enc)

records = [
    dict(item_4='2024000007', item_dqdm='B02', item_cglb='1', item_3='高产抗病小麦新品种选育', item_9='市农业科学研究所',
         outcomebelong='B020001000', item_sjdc='1', item_124_1='04', item_161='3;4;5;', item_121='2024-03-01'),
    dict(item_4='2024000008', item_dqdm='B02', item_cglb='3', item_3="稻瘟病菌致病机理研究", item_9='市农业科学研究所',
         outcomebelong='B020001010', item_121='2024-04-02'),
    dict(item_4='2024000009', item_dqdm='B02', item_cglb='2', item_3='县域科技创新政策研究', item_9="市科技信息研究所",
         outcomebelong='B020002000', item_121='2024-05-03'),
]
units, persons, committee = [], [], []
for r in records:
    k = r['item_4']
    units.append(dict(item_4=k, item_dqdm='B02', item_176='1', item_9=r['item_9']))
    for p, n in ((1, '张伟'), (2, '李娜')):
        persons.append(dict(item_4=k, item_dqdm='B02', item_187=str(p), item_180=n))
    committee.append(dict(item_4=k, item_dqdm='B02', item_190='1', item_180='王教授'))
patents = [dict(item_4='2024000007', item_dqdm='B02', item_no='1', patent_no='ZL202410001234.5',
                patent_name='一种小麦育种方法', patent_st='2', patent_ty='1')]
awards = [dict(item_4='2024000007', item_dqdm='B02', item_no='1')]
unit_rows = [dict(unitcode='B020001000', unitlevel='1', item_9='市农业科学研究所'),
             dict(unitcode='B020001010', unitlevel='2', upunitcode='B020001000', item_9='市农科所植保室'),
             dict(unitcode='B020002000', unitlevel='1', item_9='市科技信息研究所')]
experts = [dict(unitcode='B020001000', item_187='5', item_180='赵专家'),
           dict(unitcode='B020001000', item_187='6', item_180='钱专家')]

def agency(vorn_enc='gbk', patents_member=True, persons_member=True, extra=None, vorn_extra=b''):
    m = [('vornB02.TXT', member('vorn', records, vorn_enc) + vorn_extra), ('cgdwB02.TXT', member('cgwcdw', units))]
    if persons_member: m.append(('cgwcrB02.TXT', member('cgwcr', persons)))
    m.append(('jdmdB02.TXT', member('jdwyhmd', committee)))
    if patents_member: m.append(('zlqkB02.TXT', member('zlqk', patents)))
    m += [('hjqkB02.TXT', member('hjqk', awards)), ('unitB02.TXT', member('unit', unit_rows)),
          ('expB02.TXT', member('expert', experts))]
    if extra: m.append(extra)
    return m

def write(name, members):
    with zipfile.ZipFile(os.path.join(here, name), 'w', zipfile.ZIP_DEFLATED) as z:
        for n, data in members:
            z.writestr(n, data)

write('cgsbB02.zip', agency())
write('abcd123.zip', agency())
write('escape/cgsbB02.zip', agency(extra=('../x', b'escaped')))
write('nopersons/cgsbB02.zip', agency(persons_member=False))
write('shortline/cgsbB02.zip', agency(vorn_extra='2024000010\tB02\t1\r\n'.encode('gbk')))
write('utf8/cgsbB02.zip', agency(vorn_enc='utf-8'))
write('nopatents/cgsbB02.zip', agency(patents_member=False))
data = open(os.path.join(here, 'cgsbB02.zip'), 'rb').read()
open(os.path.join(here, 'truncated/cgsbB02.zip'), 'wb').write(data[:len(data) // 2])

# Eight members and one damaged entry that nothing reads: its packed bytes are spoiled.
write('damaged_extra/cgsbB02.zip', agency(extra=('readme.txt', ('说明' * 4000).encode('gbk'))))
path = os.path.join(here, 'damaged_extra/cgsbB02.zip')
with zipfile.ZipFile(path) as z:
    info = z.getinfo('readme.txt')
data = bytearray(open(path, 'rb').read())
start = info.header_offset + 30 + len(info.filename.encode()) + len(info.extra)
for i in range(start + 10, start + info.compress_size - 10):
    data[i] ^= 0x5A
open(path, 'wb').write(bytes(data))

# The record member twice, in two folders: three records in one, one in the other.
twice = agency()
twice[0] = ('a/vornB02.TXT', twice[0][1])
twice.append(('b/vornB02.TXT', member('vorn', records[:1])))
write('twice/cgsbB02.zip', twice)

# An awards member that says it unpacks to 3.75 GiB (its sizes in both headers say so).
write('huge/cgsbB02.zip', agency())
path = os.path.join(here, 'huge/cgsbB02.zip')
with zipfile.ZipFile(path) as z:
    info = z.getinfo('hjqkB02.TXT')
data = bytearray(open(path, 'rb').read())
huge = (0xF0000000).to_bytes(4, 'little')
data[info.header_offset + 22:info.header_offset + 26] = huge
at = data.find(b'hjqkB02.TXT', len(data) - 2000) - 46
assert data[at:at + 4] == b'PK\x01\x02'
data[at + 24:at + 28] = huge
open(path, 'wb').write(bytes(data))

# Amounts and counts that do not fit their columns' digits, one package each.
for folder, column, value in (('misfit_whole', 'item_141', '12345678.90'), ('misfit_count', 'item_150', '123456'),
                              ('misfit_scale', 'item_151', '1.239')):
    spoiled = [dict(r) for r in records]
    spoiled[1][column] = value
    members = agency()
    members[0] = ('vornB02.TXT', member('vorn', spoiled))
    write(folder + '/cgsbB02.zip', members)

# A name with a NUL inside: no database can hold it.
spoiled = [dict(r) for r in records]
spoiled[1]['item_3'] = '稻瘟病菌\0致病机理研究'
members = agency()
members[0] = ('vornB02.TXT', member('vorn', spoiled))
write('nul/cgsbB02.zip', members)
