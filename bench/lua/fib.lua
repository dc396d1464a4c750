-- fib(32) by plain recursion; run() answers 2178309.
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
function run() return fib(32) end
