-- A LÖVE 11 title screen to time the game against: a 1280 x 720 window with vsync.
function love.conf(t)
  t.identity = "field-to-loaf-peer"
  t.window.title = "peer"
  t.window.width = 1280
  t.window.height = 720
  t.window.vsync = 1
end
