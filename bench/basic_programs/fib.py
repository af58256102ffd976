# Recursive Fibonacci of 27.
import sys, time
def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)
t0 = time.perf_counter()
print(fib(27))
sys.stderr.write("elapsed %.9f\n" % (time.perf_counter() - t0))
