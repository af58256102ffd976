-- Numeric loop: 10^7 iterations of whole-number and floating arithmetic.
local function main()
  local s = 0.0
  for i = 1, 10000000 do
    s = s + (i % 7) * 0.5
  end
  return s
end
local t0 = os.clock()
local s = main()
print(string.format("%.17g", s))
io.stderr:write(string.format("elapsed %.9f\n", os.clock() - t0))
