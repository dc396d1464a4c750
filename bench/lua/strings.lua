-- 200,000 appends of "ab"; run() answers the string (400,000 bytes).
function run() local s = '' for i = 0, 200000 - 1 do s = s .. 'ab' end return s end
