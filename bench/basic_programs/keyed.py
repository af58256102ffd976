# A keyed collection as a queue: 40,000 items added under text keys in a dict (which keeps their
# order), each read back by its key, then each removed by its key from the front.
import sys, time
def main():
    N = 40000
    items = {}
    for i in range(1, N + 1):
        items["K" + str(i)] = i * 2
    total = 0.0
    for i in range(1, N + 1):
        total += items["K" + str(i)]
    for i in range(1, N + 1):
        del items["K" + str(i)]
    return len(items), total
t0 = time.perf_counter()
count, total = main()
print(count, "%.15g" % total)
sys.stderr.write("elapsed %.9f\n" % (time.perf_counter() - t0))
