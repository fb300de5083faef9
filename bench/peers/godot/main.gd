# What the game's title draws, in Godot 3: one opaque full-window picture and 25 blended 160 px
# sprites, made in memory so that no decoder is timed; then it idles.
#   godot3 --path bench/peers/godot -- [--exit-after-frames N] [--mark-first-present]
extends Node2D

var frames = 0
var limit = -1
var mark = false


# The full-window picture filled in one call (pixel by pixel would time the script); the sprite a disc.
func picture(w, h, disc):
	var img = Image.new()
	img.create(w, h, false, Image.FORMAT_RGBA8)
	if disc:
		img.lock()
		for y in range(h):
			for x in range(w):
				var dx = x - w / 2
				var dy = y - h / 2
				var a = 1.0 if dx * dx + dy * dy < (w / 2) * (w / 2) else 0.0
				img.set_pixel(x, y, Color(float(x) / w, float(y) / h, 0.63, a))
		img.unlock()
	else:
		img.fill(Color(0.5, 0.8, 0.63, 1.0))
	var t = ImageTexture.new()
	t.create_from_image(img, 0)
	return t


func _ready():
	var args = OS.get_cmdline_args()
	for i in range(args.size()):
		if args[i] == "--exit-after-frames" and i + 1 < args.size():
			limit = int(args[i + 1])
		if args[i] == "--mark-first-present":
			mark = true
	VisualServer.set_default_clear_color(Color(0.81, 0.94, 0.99))
	var back = Sprite.new()
	back.centered = false
	back.texture = picture(1280, 720, false)
	add_child(back)
	var sprite = picture(160, 160, true)
	for i in range(25):
		var s = Sprite.new()
		s.centered = false
		s.texture = sprite
		s.position = Vector2(40 + (i % 5) * 240, 20 + int(i / 5) * 140)
		add_child(s)
	VisualServer.connect("frame_post_draw", self, "_drawn")


func _drawn():
	frames += 1
	if frames == 1 and mark:
		print("first-present %.3f" % (OS.get_system_time_msecs() / 1000.0))
	if limit > 0 and frames >= limit:
		get_tree().quit()
