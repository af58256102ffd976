-- String building: a million parts appended to one text.
local function main()
  local t = {}
  for i = 1, 1000000 do t[i] = "item" .. tostring(i) .. ";" end
  return table.concat(t)
end
local t0 = os.clock()
local s = main()
print(#s)
io.stderr:write(string.format("elapsed %.9f\n", os.clock() - t0))
