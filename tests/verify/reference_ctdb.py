# Independent reference for the CTDB checksum fixtures in ctdb_test.cpp (run once: python3 reference_ctdb.py).
# Written from the database's published definition (zlib CRC-32 over little-endian PCM; the disc's first
# 5880 samples and last 5880 + N mod 5880 left out; windows moved by the read offset), not from our C++.
import zlib, struct
def lcg(n, x=0x12345678):
    out=[]
    for _ in range(n):
        x=(x*1664525+1013904223)&0xffffffff
        out.append(x)
    return out
sec=[500,300,600]
words=lcg(sum(sec)*588)
pcm=struct.pack('<%dI'%len(words),*words)
N=len(words)
starts=[0]
for s in sec: starts.append(starts[-1]+s*588)
head=5880; tail=5880+N%5880
def crc(a,b): return zlib.crc32(pcm[a*4:b*4])&0xffffffff
def disc(o): return crc(head+o, N-tail+o)
def track(k,o):
    a = head if k==0 else starts[k]
    b = N-tail if k==len(sec)-1 else starts[k+1]
    return crc(a+o,b+o)
for o in (0, 6, -30, 2939, -2939):
    print('offset %+d disc %08x tracks %s'%(o, disc(o), ' '.join('%08x'%track(k,o) for k in range(len(sec)))))
