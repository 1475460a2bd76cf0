#!/bin/bash
# Checks what makemovie_tests left in the folder, on the host: every movie
# (NAME.movie gives its length in seconds) is read by ffprobe with that
# length; every viewer page (NAME.page: the movie's file name, then the
# title) is parsed by python's html.parser, and its title, player and links
# must name the movie, which must lie beside it with the page's banner; the
# data CD's disc folder must hold its autorun file, the movie and the page
# the autorun file opens; a DVD's film (NAME.pulldown) shows its pictures
# through 3:2 pulldown.
set -u
dir="$1"
failed=0
checked=0

fail() { echo "FAIL $1"; failed=$((failed + 1)); }

for spec in "$dir"/*.movie; do
  [ -e "$spec" ] || continue
  name="${spec%.movie}"
  file=$(ls "$name".* | grep -v '\.movie$' | head -1)
  seconds=$(tr -d '\r\n' < "$spec")
  duration=$(ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 "$file")
  if [ -z "$duration" ]; then fail "$(basename "$file"): ffprobe cannot read it"; continue; fi
  if ! python3 -c "import sys; sys.exit(0 if abs(float('$duration') - float('$seconds')) < 0.1 else 1)"; then
    fail "$(basename "$file"): $duration s, not $seconds s"
  fi
  checked=$((checked + 1))
done

# The viewer page of a movie: what a browser's parser finds in it.
check_page() {
  local page="$1" movie="$2" title="$3" folder
  folder=$(dirname "$page")
  python3 - "$page" "$movie" "$title" "$folder" <<'EOF'
import html.parser, os, sys
page, movie, title, folder = sys.argv[1:5]
class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.title, self.in_title, self.sources, self.images = "", False, [], []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "title": self.in_title = True
        if tag in ("video", "embed") and "src" in a: self.sources.append(a["src"])
        if tag == "object" and "data" in a: self.sources.append(a["data"])
        if tag == "a" and "href" in a: self.sources.append(a["href"])
        if tag == "img": self.images.append(a.get("src", ""))
    def handle_endtag(self, tag):
        if tag == "title": self.in_title = False
    def handle_data(self, data):
        if self.in_title: self.title += data
p = Page()
p.feed(open(page, encoding="utf-8").read())
p.close()
problems = []
if title and p.title != title: problems.append("title %r, not %r" % (p.title, title))
if not p.sources: problems.append("no player or link")
for s in p.sources:
    if s != movie: problems.append("names %r, not %r" % (s, movie))
if not os.path.exists(os.path.join(folder, movie)): problems.append("the movie is not beside it")
# The wizard's page has its banner beside it (a disc's page shows none: its alt text is empty).
for i in p.images:
    if title and not os.path.exists(os.path.join(folder, i)): problems.append("image %r missing" % i)
if problems:
    print("; ".join(problems))
    sys.exit(1)
EOF
}

for spec in "$dir"/*.page; do
  [ -e "$spec" ] || continue
  page="${spec%.page}.htm"
  movie=$(sed -n 1p "$spec" | tr -d '\r')
  title=$(sed -n 2p "$spec" | tr -d '\r')
  if ! out=$(check_page "$page" "$movie" "$title"); then fail "$(basename "$page"): $out"; fi
  checked=$((checked + 1))
done

# A DVD's film (NAME.pulldown gives its picture count): ffprobe reads that
# many pictures shown through 3:2 pulldown, top field first and repeated,
# then bottom first, bottom first and repeated, top first, each picture's
# time three fields or two after the one before (a field 1,001/60,000 s),
# and its sound starts with the pictures and lasts as long.
for spec in "$dir"/*.pulldown; do
  [ -e "$spec" ] || continue
  file="${spec%.pulldown}.mpg"
  pictures=$(tr -d '\r\n' < "$spec")
  if ! out=$(ffprobe -v error -select_streams v:0 -show_entries frame=pts_time,top_field_first,repeat_pict \
      -of json "$file" | python3 -c '
import json, sys
frames = json.load(sys.stdin)["frames"]
want = int(sys.argv[1])
problems = []
if len(frames) != want: problems.append("%d pictures, not %d" % (len(frames), want))
field = 1001.0 / 60000.0
for i, f in enumerate(frames):
    tff, rff = f.get("top_field_first"), f.get("repeat_pict")
    if (tff, rff) != ((1, 0, 0, 1)[i % 4], (1, 0, 1, 0)[i % 4]):
        problems.append("picture %d: top first %s, repeat %s" % (i, tff, rff))
    if i > 0:
        gap = float(f["pts_time"]) - float(frames[i - 1]["pts_time"])
        if abs(gap - (3 if i % 2 == 1 else 2) * field) > 0.001:
            problems.append("picture %d: %.4f s after the one before" % (i, gap))
if problems:
    print("; ".join(problems[:4]))
    sys.exit(1)
' "$pictures"); then fail "$(basename "$file"): $out"; fi
  # Its sound starts with the pictures and lasts as long as they are shown.
  sound=$(ffprobe -v error -select_streams a:0 -show_entries stream=start_time,duration -of csv=p=0 "$file" | tr -d '\r')
  start=$(ffprobe -v error -select_streams v:0 -show_entries stream=start_time -of csv=p=0 "$file" | tr -d '\r')
  if ! python3 -c "import sys; s, d = map(float, '$sound'.split(',')); sys.exit(0 if abs(s - $start) < 0.001 and abs(d - $pictures * 1001 / 24000) < 0.02 else 1)"; then
    fail "$(basename "$file"): its sound (start, length: $sound) is not the pictures' ($start, $pictures pictures)"
  fi
  checked=$((checked + 1))
done

if [ -d "$dir/disc" ]; then
  autorun="$dir/disc/Autorun.inf"
  if [ ! -f "$autorun" ]; then
    fail "the data CD has no Autorun.inf"
  else
    opened=$(grep '^shellexecute=' "$autorun" | tr -d '\r' | sed 's/^shellexecute=\\//')
    label=$(grep '^label=' "$autorun" | tr -d '\r' | sed 's/^label=//')
    [ "$(head -1 "$autorun" | tr -d '\r')" = "[autorun]" ] || fail "Autorun.inf does not start with [autorun]"
    [ "$label" = "My trip" ] || fail "the disc's label is '$label'"
    [ -f "$dir/disc/$opened" ] || fail "Autorun.inf opens $opened, which is not on the disc"
    movie=$(ls "$dir/disc" | grep -v -e '\.inf$' -e '\.htm$' | head -1)
    if ! ffprobe -v error "$dir/disc/$movie" > /dev/null 2>&1; then fail "ffprobe cannot read the disc's $movie"; fi
    if ! out=$(check_page "$dir/disc/$opened" "$movie" ""); then fail "the disc's page: $out"; fi
  fi
  checked=$((checked + 1))
fi

if [ "$checked" -eq 0 ]; then echo "nothing to check in $dir"; exit 1; fi
echo "$checked checked, $failed failed"
[ "$failed" -eq 0 ]
