// A puff of smoke: soft quads that rise, spread, grow and fade.
single rise = (0 0 1.5 0)
single maxsize = (2 2 0 0)
property tint = (0.7 0.7 0.7 1)

init:
pos = emitpos
vel = (0.4 0.4 0.2 0)
vel v= vel
vel += rise
color = tint
scale = (0.5 0.5)
spin.x v= (180d)

update:
step t= vel
pos += step
grow t= (0.8 0.8 0 0)
scale += grow
scale = min maxsize
fade t= (0 0 0 0.35)
color -= fade
color.r = tint
