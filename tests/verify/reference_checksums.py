# Independent reference for the checksum fixtures in checksums_test.cpp (run once: python3 reference_checksums.py).
# Written from the published definitions, not from our C++ code.
import zlib, struct
def lcg(n, x=0x12345678):
    out=[]
    for _ in range(n):
        x=(x*1664525+1013904223)&0xffffffff
        out.append(x)
    return out
def ar(s, first, last):
    N=len(s); lo=hi=0
    frm = 5*588 if first else 0
    to = N-5*588 if last else N
    for i,v in enumerate(s):
        m=i+1
        if frm<=m<=to:
            p=v*m; lo=(lo+(p&0xffffffff))&0xffffffff; hi=(hi+(p>>32))&0xffffffff
    return lo,(lo+hi)&0xffffffff
def f450(s):
    if len(s)<451*588: return None
    return sum((k+1)*s[450*588+k] for k in range(588))&0xffffffff
sec=[500,300,600]
allw=lcg(sum(sec)*588)
pos=0
for t,n in enumerate(sec):
    s=allw[pos:pos+n*588]; pos+=n*588
    v1,v2=ar(s,t==0,t==2); f=f450(s)
    crc=zlib.crc32(struct.pack('<%dI'%len(s),*s))
    print(t+1,'%08x %08x'%(v1,v2), f and '%08x'%f, '%08x'%crc)
s=allw[:500*588]
print('1/1 %08x %08x'%ar(s,True,True))
# offset +6: raw[j]=true[j-6]; track 2 uncorrected
raw=[0]*6+allw[:-6]
s=raw[500*588:800*588]
print('t2 off+6 uncorrected %08x %08x'%ar(s,False,False))
# shifted -30: raw[j]=true[j+30]
raw=allw[30:]+[0]*30
s=raw[500*588:800*588]
print('t2 off-30 uncorrected %08x %08x'%ar(s,False,False))
# second fixture: 460 sectors, sample i = (i*0x9E3779B9 ^ 0xFFFF0000) mod 2^32 (large words, high halves matter)
s=[((i*0x9E3779B9)^0xFFFF0000)&0xffffffff for i in range(460*588)]
b=struct.pack('<%dI'%len(s),*s)
for first,last in [(True,True),(False,False),(True,False),(False,True)]:
    v1,v2=ar(s,first,last)
    print('golden',first,last,'%08x %08x'%(v1,v2),'%08x'%f450(s),'%08x'%zlib.crc32(b))
