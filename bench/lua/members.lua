-- Three member updates by a constant per iteration, 2*10^7 iterations, on a
-- table held in a local; run() answers 6*10^7.
function run()
  local s = {x = 0, y = 0, z = 0}
  for i = 0, 20000000 - 1 do s.x = s.x + 1 s.y = s.y + 1 s.z = s.z + 1 end
  return s.x + s.y + s.z
end
