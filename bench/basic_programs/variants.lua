-- Variant arrays and a Collection: 2,000 rows of readings made as tables and kept under text
-- keys with their order, 100,000 lookups by key, 20 walks in order, and a grid of tables inside
-- a table updated 1,000,000 times in place.
local t0 = os.clock()
local N = 2000
local rows, order = {}, {}
local seed = 7
for i = 1, N do
  seed = (seed * 1103 + 12345) % 1000003
  local key = "P" .. i
  rows[key] = {i, seed % 1000, seed % 7}
  order[#order + 1] = key
end
local total = 0.0
for i = 1, 100000 do
  local row = rows["P" .. (i % N + 1)]
  total = total + row[2]
end
for k = 1, 20 do
  for n = 1, #order do
    local row = rows[order[n]]
    total = total + row[1] * 0.5 + row[3]
  end
end
local grid = {}
for i = 0, 999 do grid[i] = {[0] = 0, 0, 0} end
for i = 1, 1000000 do
  grid[i % 1000][i % 3] = grid[i % 1000][i % 3] + i % 5
end
for i = 0, 999 do total = total + grid[i][0] + grid[i][1] + grid[i][2] end
print(#order, string.format("%.15g", total))
io.stderr:write(string.format("elapsed %.9f\n", os.clock() - t0))
