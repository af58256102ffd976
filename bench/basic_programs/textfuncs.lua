-- Text functions on a growing text: 500,000 appends with the length read after each; whenever
-- the text passes 1,000 characters it is searched, replaced in, cut and upper-cased, then begun
-- anew.
local function main()
  local s, total = "", 0
  for i = 1, 500000 do
    s = s .. "part" .. tostring(i % 97) .. ";"
    if #s > 1000 then
      local at = string.find(s, "96;", 1, true) or 0
      total = total + at + #(string.gsub(s, ";", ", ")) + #string.sub(s, 1, 10) + #string.upper(s)
      s = ""
    end
  end
  return total
end
local t0 = os.clock()
local total = main()
print(total)
io.stderr:write(string.format("elapsed %.9f\n", os.clock() - t0))
