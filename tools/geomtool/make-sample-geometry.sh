#!/bin/sh
# Makes the sample geometry of the base pack with geomtool:
#   sh tools/geomtool/make-sample-geometry.sh <geomtool> <output directory>
# The files go to the pack's root: a model asks its own package for the
# textures, meshes, materials and animations it names by their bare names.
# Each model names a texture of its own, so that a texture the package
# lacks shows as the grey checker of default.tex.
# The output directory (build/sample-geometry under `make disc`) holds
# build outputs only; nothing in it is kept in git.
set -eu
TOOL=$1
OUT=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

# checker NAME A B: NAME.tex, an 8x8 checker of the colours A and B (each
# four bytes in the file's order: blue, green, red, alpha, as printf
# escapes), written as a 32-bit TGA (top-left origin) and passed through the
# tool, which checks and rewrites it.
checker() {
    {
        printf '\000\000\002\000\000\000\000\000\000\000\000\000\010\000\010\000\040\050'
        for y in 0 1 2 3 4 5 6 7; do
            for x in 0 1 2 3 4 5 6 7; do
                if [ $(( (x + y) % 2 )) -eq 0 ]; then printf "$2"; else printf "$3"; fi
            done
        done
    } > "$WORK/$1.tga"
    "$TOOL" tex "$WORK/$1.tga" "$OUT/$1.tex"
}

# default.tex, what a missing texture is drawn with: grey and white.
checker default '\377\377\377\377' '\100\100\100\377'
# The sample models' own: the box's orange crate, the cube's blue tiles,
# the banners' pale yellow and the terrain's two greens.
checker crate '\050\226\353\377' '\024\132\252\377'
checker tiles '\334\170\074\377' '\372\334\310\377'
checker banner '\377\377\377\377' '\214\346\377\377'
checker ground '\074\214\106\377' '\106\240\137\377'
# The particle effects' soft white spark.
checker spark '\377\377\377\377' '\300\300\300\200'

# default.mdl with its default.msh and default.mtl: a unit cube from OBJ.
cat > "$WORK/default.obj" <<'OBJ'
mtllib default.mtl
v -0.5 -0.5 -0.5
v 0.5 -0.5 -0.5
v 0.5 0.5 -0.5
v -0.5 0.5 -0.5
v -0.5 -0.5 0.5
v 0.5 -0.5 0.5
v 0.5 0.5 0.5
v -0.5 0.5 0.5
vt 0 0
vt 1 0
vt 1 1
vt 0 1
usemtl checker
f 1/1 4/4 3/3 2/2
f 5/1 6/2 7/3 8/4
f 1/1 2/2 6/3 5/4
f 2/1 3/2 7/3 6/4
f 3/1 4/2 8/3 7/4
f 4/1 1/2 5/3 8/4
OBJ
printf 'newmtl checker\nKd 1 1 1\nmap_Kd tiles.tga\n' > "$WORK/default.mtl"
"$TOOL" obj2mdl "$WORK/default.obj" "$OUT/default.mdl" --collide

# Packed primitives: the default model, projectiles, debris and the banner
# placeholders.
"$TOOL" prim box "$OUT/default.pmdl" 1 --texture crate.tga
# Lasers fly, stretch and measure their models along their local +Y: the
# bolt is centred on its origin, the beam runs from its origin (the emitter)
# forward.
"$TOOL" prim box "$OUT/Laser.pmdl" 0.1 2 0.1 --color 255,60,40,255
"$TOOL" prim box "$OUT/BeamLaser.pmdl" 0.05 20 0.05 --offset 0,10,0 --color 90,170,255,255
"$TOOL" prim sphere "$OUT/bomblet.pmdl" 0.3 --color 200,200,60,255
# The sample fighter: a hull 4 wide, 5 long and 3 tall, its nose along +Y.
# Its model is its hit volume: a bolt that passes within 1.5 units of its
# centre line hits it, at any range and from any side, and its bounding
# sphere (3.5 units, with the nodes) is hardly larger, so the AI's firing
# window, which is sized by it, stays on the hull. Its laser's emitter (a
# node standing for a CEmitter) sits on the centre line just ahead of the
# nose, so a bolt leaves along the line the craft points; the fighter's
# class fires its laser group from it. A vapor trail hangs at its tail, so
# the trail is the craft's child from the moment the craft is made, and a
# missile launcher's emitter "rack" sits under its belly.
# It is drawn as a fighter within that box (a fuselage with a pointed nose
# of its own colour, swept wings, a tailplane and a fin), so a player tells
# its nose from its tail; the box stays its hit volume, drawing nothing. The
# friendly crafts are pale grey with a blue nose; the enemies'
# (enemyfighter.pmdl) dark red with a yellow nose, which stand out from the
# pale fog and the green hills at fighting range. An enemy is five times
# the size (20 wide, 25 long and 15 tall, its nodes placed alike), so that
# a player sees it at fighting range, some 40 pixels or more at 600 units
# nose on, and a bolt through what is drawn hits it.
"$TOOL" prim fighter "$OUT/fighter.pmdl" 4 5 3 --color 170,180,200,255 --accent 40,90,230,255 \
    --node muzzle,CEmitter,0,3,0 --node rack,CEmitter,0,2,-1.7 --node _trail,CVaporTrail,0,-2.7,0
"$TOOL" prim fighter "$OUT/enemyfighter.pmdl" 20 25 15 --color 130,20,20,255 --accent 255,210,40,255 \
    --node muzzle,CEmitter,0,15,0 --node rack,CEmitter,0,10,-8.5 --node _trail,CVaporTrail,0,-13.5,0
"$TOOL" prim box "$OUT/debris.pmdl" 0.5 0.3 0.2 --color 120,120,120,255
# The lightning bolt's strike on a craft: a white ball 10 units across (the
# hit explosion grows it), which shows against the fogged sky at fighting
# range, where the grey hull it hides blends into it.
"$TOOL" prim sphere "$OUT/boltstrike.pmdl" 5 --color 255,255,255,255
# The homing missile: a slim white body along +Y.
"$TOOL" prim box "$OUT/missile.pmdl" 0.3 1.6 0.3 --color 240,240,240,255
# The sample AI fighter: the crate box with a vapor trail's node at its
# tail (crafts fly along +Y), so the trail is the craft's child from the
# moment the craft is made.
"$TOOL" prim box "$OUT/aifighter.pmdl" 1 --texture crate.tga --node _trail,CVaporTrail,0,-0.5,0
# The banners are drawn with the panels' fixed camera (its eye at the
# origin, looking along +Y with 90 degrees across): each stands 5 units ahead
# of it, 0.5 below the middle of the picture, and its clip lifts it 2 units
# into the upper half, clear of the middle, where the end sequences' flyby
# holds the player's craft.
# The mission's end banners say it in words: their textures,
# missionfailed.tex and missionsuccess.tex ("MISSION FAILED", "MISSION
# COMPLETE" in white on dark grey, which the banner's colour tints), are
# drawn by the font tool beside these files (`make disc`).
"$TOOL" prim quad "$OUT/missionfailed.pmdl" 4 1 --color 255,80,80,255 --texture missionfailed.tga \
    --animation banner.ani --offset 0,5,-0.5
"$TOOL" prim quad "$OUT/missionsuccess.pmdl" 4 1 --color 80,255,80,255 --texture missionsuccess.tga \
    --animation banner.ani --offset 0,5,-0.5
"$TOOL" prim quad "$OUT/bonuscomplete.pmdl" 4 1 --color 255,220,80,255 --texture banner.tga --animation banner.ani \
    --offset 0,5,-0.5
"$TOOL" prim quad "$OUT/objectivecomplete.pmdl" 4 1 --color 255,255,255,255 --texture banner.tga \
    --animation banner.ani --offset 0,5,-0.5

# default.ani: a one-second turn about z; banner.ani: the banners' two-second
# clip, rising and settling 2 units above where the banner appeared (a clip
# that starts by itself moves its model from where it stands), started as
# each banner appears.
cat > "$OUT/default.ani" <<'ANI'
Animation {
  clips [ Clip { name "default" start 0 end 1 loop TRUE autostart FALSE } ]
  tracks [ Track { node "" times [ 0 0.5 1 ] rotations [ 1 0 0 0  0 0 0 1  -1 0 0 0 ] } ]
}
ANI
cat > "$OUT/banner.ani" <<'ANI'
Animation {
  clips [ Clip { name "banner" start 0 end 2 loop FALSE autostart TRUE } ]
  tracks [ Track { node "" times [ 0 1.5 2 ] positions [ 0 0 -2  0 0 0.2  0 0 0 ] } ]
}
ANI

# hills NAME N SIZE HEIGHT FX FY TILE: a collidable terrain grid of N x N
# squares over SIZE units a side, its hills HEIGHT * sin(i * FX) *
# cos(j * FY) at grid point (i, j), with the normals of its slopes (so that
# a light shades the hills) and the ground texture repeated every TILE
# squares.
printf 'newmtl ground\nKd 1 1 1\nmap_Kd ground.tga\n' > "$WORK/terrain.mtl"
hills() {
    awk -v n="$2" -v size="$3" -v height="$4" -v fx="$5" -v fy="$6" -v tile="$7" 'BEGIN {
        print "mtllib terrain.mtl";
        for (j = 0; j <= n; ++j)
            for (i = 0; i <= n; ++i) {
                x = (i / n - 0.5) * size; y = (j / n - 0.5) * size;
                printf "v %.3f %.3f %.3f\n", x, y, height * sin(i * fx) * cos(j * fy);
                printf "vt %.4f %.4f\n", i / tile, j / tile;
                dx = height * fx * cos(i * fx) * cos(j * fy) * n / size;
                dy = -height * fy * sin(i * fx) * sin(j * fy) * n / size;
                len = sqrt(dx * dx + dy * dy + 1);
                printf "vn %.4f %.4f %.4f\n", -dx / len, -dy / len, 1 / len;
            }
        print "usemtl ground";
        for (j = 0; j < n; ++j)
            for (i = 0; i < n; ++i) {
                a = j * (n + 1) + i + 1; b = a + 1; c = a + n + 2; d = a + n + 1;
                printf "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c, d, d, d;
            }
    }' > "$WORK/$1.obj"
    "$TOOL" obj2pmdl "$WORK/$1.obj" "$OUT/$1.pmdl" --collide
}
# samplescene.pmdl: 16 x 16 squares of gentle hills over 400 units, the
# texture every four squares.
hills samplescene 16 400 12 0.7 0.5 4
# m01terrain.pmdl, the first mission's ground: the same hills and texture
# over 3200 units a side in squares of 100, up to 40 units high or deep, so
# that a fight at a fighter's speed stays over the ground.
hills m01terrain 32 3200 40 0.45 0.35 1

# sampleband.pmdl, the sample page's geometry: a band across the bottom of
# the 640 x 448 design screen (y down, 40 units high at y 408), textured
# with sampleband.tex, whose left half is orange and right half blue (the
# texture coordinates keep to the texels' centres, so the ends do not blend
# with the other side).
{
    printf '\000\000\002\000\000\000\000\000\000\000\000\000\010\000\002\000\040\050'
    for y in 0 1; do
        for x in 0 1 2 3 4 5 6 7; do
            if [ "$x" -lt 4 ]; then printf '\040\140\340\377'; else printf '\340\200\040\377'; fi
        done
    done
} > "$WORK/sampleband.tga"
"$TOOL" tex "$WORK/sampleband.tga" "$OUT/sampleband.tex"
cat > "$WORK/sampleband.obj" <<'OBJ'
mtllib sampleband.mtl
v 0 408 0
v 640 408 0
v 640 448 0
v 0 448 0
vt 0.0625 0.25
vt 0.9375 0.25
vt 0.9375 0.75
vt 0.0625 0.75
usemtl band
f 1/1 2/2 3/3 4/4
OBJ
printf 'newmtl band\nKd 1 1 1\nmap_Kd sampleband.tga\n' > "$WORK/sampleband.mtl"
"$TOOL" obj2pmdl "$WORK/sampleband.obj" "$OUT/sampleband.pmdl"

# The sample HUD's pieces: hudwhite.tex, a plain white texture under the
# HUD's gauges so their bars show their own colour exactly, and flat
# models in the x-y plane, centred on their origin, one colour each.
checker hudwhite '\377\377\377\377' '\377\377\377\377'
# ring NAME INNER OUTER R G B [N]: a flat ring of N segments (24 when not
# given; 4 makes a diamond).
ring() {
    awk -v r1="$2" -v r2="$3" -v name="$1" -v n="${7:-24}" 'BEGIN {
        pi = 3.14159265358979
        printf "mtllib %s.mtl\n", name
        for (i = 0; i < n; i++) {
            a = 2 * pi * i / n
            printf "v %.5f %.5f 0\nv %.5f %.5f 0\n", r1 * cos(a), r1 * sin(a), r2 * cos(a), r2 * sin(a)
        }
        print "usemtl flat"
        for (i = 0; i < n; i++) {
            j = (i + 1) % n
            printf "f %d %d %d %d\n", 2 * i + 1, 2 * i + 2, 2 * j + 2, 2 * j + 1
        }
    }' > "$WORK/$1.obj"
    printf 'newmtl flat\nKd %s %s %s\n' "$4" "$5" "$6" > "$WORK/$1.mtl"
    "$TOOL" obj2pmdl "$WORK/$1.obj" "$OUT/$1.pmdl"
}
# The reticle (white, yellow while a lock is gained or lost, red when
# locked) and the target marker.
ring reticle 10 12 1 1 1
ring reticleacq 10 12 1 1 0
ring reticlelock 10 12 1 0 0
ring trackmarker 13 16 1 1 0
# The radar's marks of the other crafts, green for a friend and red for a
# foe, and the objective tracker's orange diamond round each objective.
ring radarfriend 6 8 0 1 0
ring radarfoe 6 8 1 0 0
ring objectivemark 20 23 1 0.5 0 4
# The missile warning's squares, 20 units a side: grey, yellow, red.
"$TOOL" prim plane "$OUT/warnoff.pmdl" 20 20 --color 128,128,128,255
"$TOOL" prim plane "$OUT/warnacq.pmdl" 20 20 --color 255,255,0,255
"$TOOL" prim plane "$OUT/warnon.pmdl" 20 20 --color 255,0,0,255
# The weapon select widget's icons of the sample fighter's four powers when
# selected, the size of the above (warnoff.pmdl is each one unselected),
# each with a bar across it, in front of it, for the secondary weapon that
# R2 fires while it is selected: the lightning bolt's blue square carries
# the missiles (the secondary weapon group after the laser's) as a white
# bar; the reflex's magenta, the shield's cyan and the shockwave's orange
# squares carry an empty, black bar: R2 fires nothing with them.
# iconbolt.pmdl is the bolt's square alone.
"$TOOL" prim plane "$OUT/iconbolt.pmdl" 20 20 --color 64,128,255,255
# icon NAME R G B BAR_R BAR_G BAR_B: the square and its bar.
icon() {
    cat > "$WORK/$1.obj" <<OBJ
mtllib $1.mtl
v -10 -10 0
v 10 -10 0
v 10 10 0
v -10 10 0
v -8 -2 -0.1
v 8 -2 -0.1
v 8 2 -0.1
v -8 2 -0.1
usemtl power
f 1 2 3 4
usemtl secondary
f 5 6 7 8
OBJ
    printf 'newmtl power\nKd %s %s %s\nnewmtl secondary\nKd %s %s %s\n' "$2" "$3" "$4" "$5" "$6" "$7" \
        > "$WORK/$1.mtl"
    "$TOOL" obj2pmdl "$WORK/$1.obj" "$OUT/$1.pmdl"
}
icon iconmissile 0.25 0.5 1 1 1 1
icon iconreflex 1 0.25 1 0 0 0
icon iconshield 0 1 1 0 0 0
icon iconshockwave 1 0.625 0 0 0 0
# The menus' green light for a completed objective, the size of the above.
"$TOOL" prim plane "$OUT/objcomplete.pmdl" 20 20 --color 0,200,0,255
# The off-screen arrow: a yellow triangle 16 units long, its apex along +y.
cat > "$WORK/trackarrow.obj" <<'OBJ'
mtllib trackarrow.mtl
v -8 -8 0
v 8 -8 0
v 0 8 0
usemtl flat
f 1 2 3
OBJ
printf 'newmtl flat\nKd 1 1 0\n' > "$WORK/trackarrow.mtl"
"$TOOL" obj2pmdl "$WORK/trackarrow.obj" "$OUT/trackarrow.pmdl"
# arrow NAME SIZE R G B: a flat triangle SIZE units long, its apex along +y
# (the radar's off-screen arrows); along +x with a fifth argument "x" (the
# wingman order pad's highlight, which turns from pointing right).
arrow() {
    awk -v s="$2" -v dir="${6:-y}" -v name="$1" 'BEGIN {
        h = s / 2
        printf "mtllib %s.mtl\n", name
        if (dir == "x") printf "v %.3f %.3f 0\nv %.3f %.3f 0\nv %.3f 0 0\n", -h, -h, -h, h, h
        else printf "v %.3f %.3f 0\nv %.3f %.3f 0\nv 0 %.3f 0\n", -h, -h, h, -h, h
        print "usemtl flat"
        print "f 1 2 3"
    }' > "$WORK/$1.obj"
    printf 'newmtl flat\nKd %s %s %s\n' "$3" "$4" "$5" > "$WORK/$1.mtl"
    "$TOOL" obj2pmdl "$WORK/$1.obj" "$OUT/$1.pmdl"
}
arrow radarfriendarrow 10 0 1 0
arrow radarfoearrow 10 1 0 0
arrow objectivearrow 14 1 0.5 0
# The wingman order pad: a grey diamond, and the yellow arrow that points
# at the order chosen.
ring wingpad 12 14 0.6 0.6 0.6 4
arrow winghighlight 10 1 1 0 x

# Every file made is read back by the engine's readers.
for f in "$OUT"/*; do "$TOOL" check "$f" > /dev/null; done
