# Array sort: quicksort of 300,000 pseudo-random whole numbers.
import sys, time
sys.setrecursionlimit(10000)
def quicksort(a, lo, hi):
    while lo < hi:
        pivot = a[(lo + hi) // 2]
        i, j = lo, hi
        while i <= j:
            while a[i] < pivot: i += 1
            while a[j] > pivot: j -= 1
            if i <= j:
                a[i], a[j] = a[j], a[i]
                i += 1; j -= 1
        if j - lo < hi - i:
            quicksort(a, lo, j); lo = i
        else:
            quicksort(a, i, hi); hi = j
t0 = time.perf_counter()
N = 300000
a = [0] * (N + 1)
seed = 12345
for i in range(1, N + 1):
    seed = (seed * 1103 + 12345) % 1000003
    a[i] = seed
quicksort(a, 1, N)
for i in range(2, N + 1):
    if a[i-1] > a[i]: print("unsorted", i)
print(a[1], a[N])
sys.stderr.write("elapsed %.9f\n" % (time.perf_counter() - t0))
