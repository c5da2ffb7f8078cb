# Independent reference for the CTDB parity fixtures in ctdb_parity_test.cpp (run once, ~30 s:
# python3 reference_ctdb_parity.py). Written from the database's definition, not from our C++: GF(2^16)
# over x^16+x^12+x^3+x+1, alpha = 2; the audio area as 16-bit little-endian words in rows of 11760; rows
# 1..L (L = 2N/11760 - 2) coded; per column S_i = sum_r word(r) * alpha^(i*(L-r)), i = 0..15; the file holds
# all columns' S_0, then all S_1, ..., as little-endian words.
import base64, struct, zlib

exp = [0] * (2 * 65535)
log = [0] * 65536
x = 1
for i in range(65535):
    exp[i] = exp[i + 65535] = x
    log[x] = i
    x <<= 1
    if x & 0x10000:
        x ^= 0x1100B

def lcg(n, x=0x12345678):
    out = []
    for _ in range(n):
        x = (x * 1664525 + 1013904223) & 0xffffffff
        out.append(x)
    return out

sectors = [500, 300, 600]  # the disc of reference_ctdb.py
samples = lcg(sum(sectors) * 588)
words = []
for s in samples:
    words.append(s & 0xffff)
    words.append(s >> 16)
stride, npar = 11760, 16
rows = len(words) // stride - 2
syn = [[0] * npar for _ in range(stride)]
for column in range(stride):
    s = syn[column]
    for i in range(npar):
        acc = 0
        for r in range(1, rows + 1):
            if acc:
                acc = exp[log[acc] + i]
            acc ^= words[r * stride + column]
        s[i] = acc
blob = b''.join(struct.pack('<%dH' % stride, *[syn[c][i] for c in range(stride)]) for i in range(npar))
print('rows %d, file %d bytes, crc32 %08x' % (rows, len(blob), zlib.crc32(blob) & 0xffffffff))
print('column 0 (the entry\'s syndrome attribute): %s' % base64.b64encode(struct.pack('<16H', *syn[0])).decode())
print('column 5 S_0..S_3: %s' % ' '.join('%04x' % v for v in syn[5][:4]))
