# Text functions on a growing text: 500,000 appends with the length read after each; whenever
# the text passes 1,000 characters it is searched, replaced in, cut and upper-cased, then begun
# anew.
import sys, time
def main():
    s, total = "", 0
    for i in range(1, 500001):
        s += "part" + str(i % 97) + ";"
        if len(s) > 1000:
            total += s.find("96;") + 1 + len(s.replace(";", ", ")) + len(s[:10]) + len(s.upper())
            s = ""
    return total
t0 = time.perf_counter()
total = main()
print(total)
sys.stderr.write("elapsed %.9f\n" % (time.perf_counter() - t0))
