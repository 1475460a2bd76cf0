# Source pictures of the DV benchmarks, made by ffmpeg's generators. Sourced, not run.
# Kinds: pattern (the flat test pattern), noisy (a test pattern with strong
# temporal noise), zoneplate (rings up to the finest frequency), fractal (the
# edge of the Mandelbrot set), checkerboard (one-pixel squares).
DV_SOURCE_KINDS=${DV_SOURCE_KINDS:-"pattern noisy zoneplate fractal checkerboard"}

# dv_source_filter KIND SYSTEM(525|625): the lavfi graph of that kind.
dv_source_filter() {
  local kind=$1 size rate
  if [ "$2" = 525 ]; then size=720x480 rate=30000/1001; else size=720x576 rate=25; fi
  local rings='(pow(X-W/2,2)+pow(Y-H/2,2))'
  case $kind in
    pattern) echo "testsrc=size=$size:rate=$rate" ;;
    noisy) echo "testsrc2=size=$size:rate=$rate,noise=alls=30:allf=t+u" ;;
    zoneplate) echo "nullsrc=size=$size:rate=$rate,format=gbrp,geq=r='128+127*cos($rings*0.0045+N*0.4)':g='128+127*cos($rings*0.006+N*0.4)':b='128+127*sin($rings*0.0035+N*0.4)'" ;;
    fractal) echo "mandelbrot=size=$size:rate=$rate:start_x=-0.743643887037151:start_y=0.131825904205330:start_scale=0.005:end_scale=0.004:maxiter=1024" ;;
    checkerboard) echo "nullsrc=size=$size:rate=$rate,format=gbrp,geq=r='if(mod(X+Y+N,2),220,30+X/8)':g='if(mod(X+Y+N,2),200-Y/6,60)':b='if(mod(X+Y+N,2),40+X/6,200-Y/4)'" ;;
    *) echo "unknown source kind $kind" >&2; return 1 ;;
  esac
}

# dv_make_source KIND SYSTEM OUT.bgra [FRAMES]: raw 32-bit BGRA pictures (10 by default).
dv_make_source() {
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "$(dv_source_filter "$1" "$2")" \
    -frames:v "${4:-10}" -pix_fmt bgra -f rawvideo "$3"
}

# dv_fps_of "OUTPUT" AWK-PATTERN: the frames-per-second figure (the field before the
# last) of the first line of OUTPUT that matches.
dv_fps_of() {
  local out
  out=$(printf '%s\n' "$1" | tr -d '\r' | awk "$2 { print \$(NF-1) }" | head -1)
  echo "${out:-0}"
}

# dv_ffmpeg_once FRAMES ARGS...: ffmpeg's speed in one run, in frames per second of
# user processor time (-benchmark's utime).
dv_ffmpeg_once() {
  local frames=$1 t
  shift
  t=$(ffmpeg -hide_banner -nostdin -y -benchmark "$@" 2>&1 | sed -n 's/.*bench: utime=\([0-9.]*\)s.*/\1/p')
  awk -v t="$t" -v n="$frames" 'BEGIN { printf "%.1f", (t > 0 ? n / t : 0) }'
}

# dv_median FIGURES...: the median (the mean of the middle two for an even count).
dv_median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

dv_ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
