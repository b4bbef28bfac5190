#!/usr/bin/env bash
# Regenerates the demo pictures that the stand-in attaches to its conversations. The outputs are
# committed so the stand-in needs no image tools at run time; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")"
font=DejaVu-Sans

# A screenshot a visitor sends of a failed checkout (PNG, with transparency around the card).
convert -size 420x260 xc:none -fill '#f4f6fb' -stroke '#c9d1e3' -draw 'roundrectangle 4,4 415,255 18,18' \
  -stroke none -fill '#d93f3f' -draw 'rectangle 4,40 415,44' \
  -font "$font" -fill '#1d2433' -pointsize 22 -annotate +24+84 'Payment failed' \
  -fill '#5a6478' -pointsize 15 -annotate +24+116 'Error 502 while contacting the bank.' \
  -annotate +24+140 'Order #48213 was not charged.' \
  -fill '#3b6fe0' -draw 'roundrectangle 24,190 170,230 10,10' \
  -fill white -pointsize 15 -annotate +52+216 'Try again' \
  -depth 8 -strip checkout-error.png

# A photo of a parcel label (JPEG), larger than a preview so it must be scaled down.
convert -size 1280x860 gradient:'#c89b6d-#7a5230' \
  -fill '#fbf7ef' -draw 'rectangle 340,220 940,640' \
  -font "$font" -fill '#222' -pointsize 44 -annotate +380+300 'PARCEL 7731-XK' \
  -pointsize 30 -annotate +380+360 'Lindenstrasse 12' -annotate +380+405 '10969 Berlin' \
  -fill black -draw 'rectangle 380,470 900,600' \
  -quality 82 -strip parcel-label.jpg

# A short animation of a spinner that never stops (GIF).
convert -size 160x120 xc:white -delay 40 \
  \( -clone 0 -fill '#3b6fe0' -draw 'circle 80,60 80,30' \) \
  \( -clone 0 -fill '#e0a03b' -draw 'circle 80,60 80,30' \) \
  \( -clone 0 -fill '#3be08f' -draw 'circle 80,60 80,30' \) \
  -delete 0 -loop 0 -layers optimize spinner.gif

# A product photo of a blue mug (WebP).
convert -size 360x240 gradient:'#eef2f8-#cfd8e6' \
  -fill '#2f5fbf' -draw 'roundrectangle 120,60 230,190 14,14' \
  -fill none -stroke '#2f5fbf' -strokewidth 12 -draw 'arc 200,90 270,160 -90,90' \
  -quality 80 -strip mug.webp

# An avatar-sized picture a colleague shares in the team chat (PNG, small).
convert -size 64x64 xc:'#7d4fd6' -fill white -font "$font" -pointsize 30 -gravity center \
  -annotate +0+0 'TA' -depth 8 -strip badge.png
