-- What the game's title draws, in LÖVE: one opaque full-window picture and 25 blended 160 px
-- sprites, made in memory so that no decoder is timed; then it idles.
--   love bench/peers/love [--exit-after-frames N] [--mark-first-present]
local socket = require("socket")

local back, sprite
local frames, limit, mark = 0, nil, false

-- The sprite a disc, pixel by pixel; the full-window picture in bands drawn into a canvas (pixel by
-- pixel in Lua would time the script).
local function disc(w, h)
  local data = love.image.newImageData(w, h)
  data:mapPixel(function(x, y)
    local dx, dy = x - w / 2, y - h / 2
    return x / w, y / h, 0.63, (dx * dx + dy * dy < (w / 2) * (w / 2)) and 1 or 0
  end)
  return love.graphics.newImage(data)
end

local function bands(w, h)
  local canvas = love.graphics.newCanvas(w, h)
  canvas:renderTo(function()
    for band = 0, 15 do
      love.graphics.setColor(band / 16, 0.8, 0.63, 1)
      love.graphics.rectangle("fill", 0, band * h / 16, w, h / 16 + 1)
    end
    love.graphics.setColor(1, 1, 1, 1)
  end)
  return canvas
end

function love.load(args)
  for i = 1, #args do
    if args[i] == "--exit-after-frames" then limit = tonumber(args[i + 1]) end
    if args[i] == "--mark-first-present" then mark = true end
  end
  back = bands(1280, 720)
  sprite = disc(160, 160)
end

function love.draw()
  love.graphics.clear(0.81, 0.94, 0.99)
  love.graphics.setBlendMode("replace")
  love.graphics.draw(back, 0, 0)
  love.graphics.setBlendMode("alpha")
  for i = 0, 24 do
    love.graphics.draw(sprite, 40 + (i % 5) * 240, 20 + math.floor(i / 5) * 140)
  end
end

-- The standard loop, with a note after the first present and a count of frames.
function love.run()
  love.load(love.arg.parseGameArguments(arg))
  love.timer.step()
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 0 end
    end
    love.timer.step()
    love.graphics.origin()
    love.draw()
    love.graphics.present()
    frames = frames + 1
    if frames == 1 and mark then
      io.write(string.format("first-present %.6f\n", socket.gettime()))
      io.flush()
    end
    if limit and frames >= limit then return 0 end
  end
end
