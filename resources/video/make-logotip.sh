#!/usr/bin/env bash
# Regenerates logotip.avi, the start-up video: three seconds, 321 x 229, MJPEG
# in AVI so that GStreamer's good plugins play it everywhere. Needs ffmpeg
# (only here, not for building or running the program).
set -euo pipefail
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
small=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
ffmpeg -y -loglevel error \
  -f lavfi -i "gradients=s=321x229:d=3:r=15:c0=0x1d3557:c1=0x457b9d:speed=0.02,format=rgb24" \
  -vf "drawbox=x=0:y=150:w=iw:h=4:color=0xf1c453@0.9:t=fill,\
drawtext=fontfile=${font}:text='Библиотека':fontsize=34:fontcolor=white:\
x=(w-text_w)/2:y=90-20*max(0\,1-t):alpha=min(1\,t/1.2),\
drawtext=fontfile=${small}:text='учёт книжного фонда':fontsize=15:fontcolor=0xf1faee:\
x=(w-text_w)/2:y=165:alpha=min(1\,max(0\,(t-1)/1)),\
format=yuvj420p" \
  -c:v mjpeg -q:v 6 -an -t 3 logotip.avi
ls -l logotip.avi
