-- A 10^8 iteration sum loop; run() answers 4999999950000000.
function run() local sum = 0 for i = 0, 100000000 - 1 do sum = sum + i end return sum end
