#!/bin/sh
# Redraws the program's images (needs ImageMagick's convert):
#   icon.png  512x512  window icon: a bramble berry with its leaves on a violet rounded square
#   logo.png  256x256  the same artwork filling its square (the views round its corners)
#   tray.png   32x32   a simplified violet berry on a transparent ground, legible at tray size
# Shapes are written in a 512-unit space, drawn at several times their final size and scaled
# down, so that edges come out smoothly anti-aliased.
set -eu
cd "$(dirname "$0")"

violet_light='#8B5CF6'
violet='#7C3AED'
violet_deep='#5B21B6'
pale='#F5F3FF'
shine='#FFFFFF'
leaf='#DDD6FE'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One drupelet per "cx,cy": a pale disc with a rim in the ground's violet, so that overlapping
# neighbours stay apart, and a glint towards the upper left.
drupelets() { # radius, rim width, then "cx,cy" pairs
    local r=$1 rim=$2 x y
    shift 2
    for c in "$@"; do
        x=${c%,*}
        y=${c#*,}
        printf 'stroke %s stroke-width %s fill %s circle %s,%s %s,%s\n' \
            "$violet" "$rim" "$pale" "$x" "$y" "$x" "$((y - r))"
        printf 'stroke none fill %s circle %s,%s %s,%s\n' \
            "$shine" "$((x - r * 2 / 5))" "$((y - r * 2 / 5))" "$((x - r * 2 / 5))" \
            "$((y - r * 2 / 5 - r / 4))"
    done
}

# The berry's drupelets in rows of a hexagonal packing, widest in the middle, then the tip.
berry_rows() { # row spacing, column spacing, top row's y
    local dy=$1 dx=$2 y=$3 n
    for n in 3 4 5 4 3 2; do
        i=0
        while [ "$i" -lt "$n" ]; do
            printf '%s,%s ' "$((256 - (n - 1) * dx / 2 + i * dx))" "$y"
            i=$((i + 1))
        done
        y=$((y + dy))
    done
}

# The full motif: two leaves and a stem above the berry.
motif=$(
    cat <<MVG
stroke none fill $leaf
path 'M 250,176 C 222,124 178,98 118,102 C 138,150 190,182 250,176 Z'
path 'M 262,176 C 294,110 352,80 414,88 C 394,148 334,186 262,176 Z'
stroke $violet stroke-width 6 stroke-linecap round fill none
path 'M 242,170 C 210,142 176,122 140,110'
path 'M 270,170 C 310,132 350,108 392,96'
stroke $leaf stroke-width 14
path 'M 256,190 C 256,150 262,112 278,78'
MVG
    # shellcheck disable=SC2046
    drupelets 30 8 $(berry_rows 44 50 196)
)

# The tray motif: seven large drupelets and one leaf in a single violet with pale rims, so it
# still reads as a berry at 32 pixels and stands apart from dark panels.
tray=$(
    cat <<MVG
stroke-linejoin round stroke $pale stroke-width 24 fill $violet
path 'M 262,150 C 300,70 380,36 468,40 C 450,118 370,168 268,160 Z'
MVG
    for c in 176,220 336,220 100,320 256,320 412,320 176,420 336,420; do
        printf 'stroke %s stroke-width 24 fill %s circle %s,%s %s,%s\n' \
            "$pale" "$violet" "${c%,*}" "${c#*,}" "${c%,*}" "$((${c#*,} - 80))"
    done
)

# Violet square with a diagonal sheen, corners rounded with radius 0.22 of its side.
square() { # canvas side, inset, output (all in pixels)
    local side=$1 inset=$2 radius
    radius=$(((side - 2 * inset) * 22 / 100))
    convert -size "${side}x${side}" -define gradient:direction=SouthEast \
        gradient:"$violet_light-$violet_deep" "$work/sheen.png"
    convert -size "${side}x${side}" xc:none -fill white \
        -draw "roundrectangle $inset,$inset $((side - inset - 1)),$((side - inset - 1)) $radius,$radius" \
        "$work/mask.png"
    convert "$work/sheen.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite "$3"
}

# The motif over the square, drawn at four times the final side.
badge() { # side, inset, motif size in percent of the side, output
    local side=$1 big=$(($1 * 4))
    square "$big" $(($2 * 4)) "$work/ground.png"
    convert -size 2048x2048 xc:none -draw "scale 4,4 $motif" \
        -resize "$(($3 * big / 100))x" "$work/motif.png"
    convert "$work/ground.png" "$work/motif.png" -gravity center -compose over -composite \
        -filter Lanczos -resize "${side}x${side}" -strip -define png:color-type=6 "PNG32:$4"
}

badge 512 40 92 icon.png
badge 256 0 92 logo.png
convert -size 256x256 xc:none -draw "scale 0.5,0.5 $tray" \
    -filter Lanczos -resize 32x32 -strip -define png:color-type=6 PNG32:tray.png
