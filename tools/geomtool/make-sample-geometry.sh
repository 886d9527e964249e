#!/bin/sh
# Makes the sample geometry of the base pack with geomtool:
#   sh tools/geomtool/make-sample-geometry.sh <geomtool> <output directory>
# The output directory (data/packs/base/geometry under `make disc`) holds
# build outputs only; nothing in it is kept in git.
set -eu
TOOL=$1
OUT=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

# default.tex: an 8x8 checker, written as a 32-bit TGA (top-left origin)
# and passed through the tool, which checks and rewrites it.
{
    printf '\000\000\002\000\000\000\000\000\000\000\000\000\010\000\010\000\040\050'
    for y in 0 1 2 3 4 5 6 7; do
        for x in 0 1 2 3 4 5 6 7; do
            if [ $(( (x + y) % 2 )) -eq 0 ]; then printf '\377\377\377\377'; else printf '\100\100\100\377'; fi
        done
    done
} > "$WORK/checker.tga"
"$TOOL" tex "$WORK/checker.tga" "$OUT/default.tex"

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
printf 'newmtl checker\nKd 1 1 1\nmap_Kd default.tga\n' > "$WORK/default.mtl"
"$TOOL" obj2mdl "$WORK/default.obj" "$OUT/default.mdl" --collide

# Packed primitives: the default model, projectiles, debris and the banner
# placeholders.
"$TOOL" prim box "$OUT/default.pmdl" 1 --texture default.tga
"$TOOL" prim box "$OUT/Laser.pmdl" 0.1 0.1 2 --color 255,60,40,255
"$TOOL" prim box "$OUT/BeamLaser.pmdl" 0.05 0.05 20 --color 90,170,255,255
"$TOOL" prim sphere "$OUT/bomblet.pmdl" 0.3 --color 200,200,60,255
"$TOOL" prim box "$OUT/debris.pmdl" 0.5 0.3 0.2 --color 120,120,120,255
"$TOOL" prim quad "$OUT/missionfailed.pmdl" 4 1 --color 255,80,80,255 --texture default.tga --animation banner.ani
"$TOOL" prim quad "$OUT/missionsuccess.pmdl" 4 1 --color 80,255,80,255 --texture default.tga --animation banner.ani
"$TOOL" prim quad "$OUT/bonuscomplete.pmdl" 4 1 --color 255,220,80,255 --texture default.tga --animation banner.ani

# default.ani: a one-second turn about z; banner.ani: the banners' two-second
# clip, rising into view and settling, started as each banner appears.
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

# samplescene.pmdl: a 16x16 terrain grid of gentle hills, collidable.
awk 'BEGIN {
    n = 16; size = 400;
    for (j = 0; j <= n; ++j)
        for (i = 0; i <= n; ++i) {
            x = (i / n - 0.5) * size; y = (j / n - 0.5) * size;
            printf "v %.3f %.3f %.3f\n", x, y, 12 * sin(i * 0.7) * cos(j * 0.5);
            printf "vt %.4f %.4f\n", i / 4, j / 4;
        }
    for (j = 0; j < n; ++j)
        for (i = 0; i < n; ++i) {
            a = j * (n + 1) + i + 1; b = a + 1; c = a + n + 2; d = a + n + 1;
            printf "f %d/%d %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, d, d;
        }
}' > "$WORK/terrain.obj"
"$TOOL" obj2pmdl "$WORK/terrain.obj" "$OUT/samplescene.pmdl" --collide

# Every file made is read back by the engine's readers.
for f in "$OUT"/*; do "$TOOL" check "$f" > /dev/null; done
