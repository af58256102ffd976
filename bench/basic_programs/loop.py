# Numeric loop: 10^7 iterations of whole-number and floating arithmetic.
import sys, time
def main():
    s = 0.0
    for i in range(1, 10000001):
        s = s + (i % 7) * 0.5
    return s
t0 = time.perf_counter()
s = main()
print(repr(s))
sys.stderr.write("elapsed %.9f\n" % (time.perf_counter() - t0))
