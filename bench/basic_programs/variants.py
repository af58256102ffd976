# Variant arrays and a Collection: 2,000 rows of readings made as lists and kept under text keys
# in a dict, 100,000 lookups by key, 20 walks in order, and a grid of lists inside a list
# updated 1,000,000 times in place.
import sys, time
def main():
    N = 2000
    rows = {}
    seed = 7
    for i in range(1, N + 1):
        seed = (seed * 1103 + 12345) % 1000003
        rows["P" + str(i)] = [i, seed % 1000, seed % 7]
    total = 0.0
    for i in range(1, 100001):
        row = rows["P" + str(i % N + 1)]
        total += row[1]
    for k in range(20):
        for row in rows.values():
            total += row[0] * 0.5 + row[2]
    grid = [None] * 1000
    for i in range(1000):
        grid[i] = [0, 0, 0]
    for i in range(1, 1000001):
        grid[i % 1000][i % 3] = grid[i % 1000][i % 3] + i % 5
    for i in range(1000):
        total += grid[i][0] + grid[i][1] + grid[i][2]
    return len(rows), total
t0 = time.perf_counter()
count, total = main()
print(count, "%.15g" % total)
sys.stderr.write("elapsed %.9f\n" % (time.perf_counter() - t0))
