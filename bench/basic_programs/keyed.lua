-- A keyed collection as a queue: 40,000 items added under text keys (kept in order by links
-- between neighbours), each read back by its key, then each removed by its key from the front.
local t0 = os.clock()
local N = 40000
local items, nextKey, prevKey = {}, {}, {}
local first, last, count = nil, nil, 0
for i = 1, N do
  local key = "K" .. i
  items[key] = i * 2
  if last then nextKey[last] = key; prevKey[key] = last else first = key end
  last = key
  count = count + 1
end
local total = 0.0
for i = 1, N do
  total = total + items["K" .. i]
end
for i = 1, N do
  local key = "K" .. i
  local before, after = prevKey[key], nextKey[key]
  if before then nextKey[before] = after else first = after end
  if after then prevKey[after] = before else last = before end
  items[key], nextKey[key], prevKey[key] = nil, nil, nil
  count = count - 1
end
print(count, string.format("%.15g", total))
io.stderr:write(string.format("elapsed %.9f\n", os.clock() - t0))
