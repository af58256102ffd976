-- Recursive Fibonacci of 27.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local t0 = os.clock()
print(fib(27))
io.stderr:write(string.format("elapsed %.9f\n", os.clock() - t0))
