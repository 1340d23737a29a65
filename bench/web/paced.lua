-- Each connection waits 50 ms after an answer before it asks again: 200
-- clients that each look 20 times a second, rather than as fast as wrk can.
function delay()
  return 50
end
