# String building: a million parts appended to one text.
import sys, time
def main():
    s = ""
    for i in range(1, 1000001):
        s += "item" + str(i) + ";"
    return s
t0 = time.perf_counter()
s = main()
print(len(s))
sys.stderr.write("elapsed %.9f\n" % (time.perf_counter() - t0))
