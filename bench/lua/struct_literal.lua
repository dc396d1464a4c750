-- A struct made by a literal and held in a local, three fields, 2*10^7
-- iterations: a member plus a constant, a member plus another member, and a
-- member compared before its update. run() answers 200000050000001.
function run()
  local o = {x = 0, y = 0, hp = 1}
  for i = 0, 20000000 - 1 do
    o.x = o.x + 1
    o.y = o.y + o.x
    if o.hp > 0 then o.hp = o.hp + 1 end
  end
  return o.x + o.y + o.hp
end
