-- Array sort: quicksort of 300,000 pseudo-random whole numbers.
local function quicksort(a, lo, hi)
  while lo < hi do
    local pivot = a[(lo + hi) // 2]
    local i, j = lo, hi
    while i <= j do
      while a[i] < pivot do i = i + 1 end
      while a[j] > pivot do j = j - 1 end
      if i <= j then
        a[i], a[j] = a[j], a[i]
        i = i + 1; j = j - 1
      end
    end
    if j - lo < hi - i then quicksort(a, lo, j); lo = i
    else quicksort(a, i, hi); hi = j end
  end
end
local t0 = os.clock()
local N = 300000
local a = {}
local seed = 12345
for i = 1, N do seed = (seed * 1103 + 12345) % 1000003; a[i] = seed end
quicksort(a, 1, N)
for i = 2, N do if a[i-1] > a[i] then print("unsorted", i) end end
print(a[1], a[N])
io.stderr:write(string.format("elapsed %.9f\n", os.clock() - t0))
