-- Runs a comparison script's run() and prints its result and the best time of
-- a few runs: lua5.4 bench/lua/run.lua bench/lua/fib.lua [runs]
local path, runs = arg[1], tonumber(arg[2] or "3")
dofile(path)
local best, result = math.huge, nil
for _ = 1, runs do
  local t0 = os.clock()
  result = run()
  best = math.min(best, os.clock() - t0)
end
if type(result) == "string" then result = #result end
print(string.format("%s: %.0f ms (result %.0f)", path, best * 1000, result))
