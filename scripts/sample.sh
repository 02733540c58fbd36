#!/usr/bin/env bash
# Installs what is missing, builds, then films a short generated clip through
# vesko-film: sample-out/ gets the original and filtered clips, a stacked still of the
# two and the init message (settings.json) that was used.
set -euo pipefail
cd "$(dirname "$0")/.."
out=sample-out
mkdir -p "$out"
echo "setting up and building (log: $out/setup.log)"
if ! bash scripts/setup.sh > "$out/setup.log" 2>&1; then
  tail -n 30 "$out/setup.log" >&2
  exit 1
fi

W=${SAMPLE_WIDTH:-640}
H=${SAMPLE_HEIGHT:-360}
FRAMES=${SAMPLE_FRAMES:-48}
LOOK=${SAMPLE_LOOK:-soft-warm-print}
# vesko-film takes the filter just built.
export VESKO_GPU="${VESKO_GPU:-$PWD/${BUILD_DIR:-build}/vesko-gpu}"
film=(tools/vesko-film --look "$LOOK" --set grain-iso=800)

# The source: a moving test pattern with a tone, as a camera file would have sound.
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=${W}x${H}:rate=24" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000" \
  -t "$(awk -v n="$FRAMES" 'BEGIN { print n / 24 }')" \
  -c:v libx264 -pix_fmt yuv420p -crf 18 -c:a aac "$out/original.mp4"

# The init message vesko-film gives the filter, for a host to reuse.
"${film[@]}" --overwrite "$out/original.mp4" --write-init "$out/settings.json"
echo "look $LOOK; settings ($out/settings.json):"
cat "$out/settings.json"

start=$(date +%s.%N)
"${film[@]}" --overwrite "$out/original.mp4" "$out/filtered.mp4"
end=$(date +%s.%N)

# One still of each, stacked: original on top, filtered below.
middle=$((FRAMES / 2))
ffmpeg -nostdin -v error -y -i "$out/original.mp4" -i "$out/filtered.mp4" \
  -filter_complex "[0:v]select=eq(n\\,$middle)[a];[1:v]select=eq(n\\,$middle)[b];[a][b]vstack" \
  -frames:v 1 "$out/comparison.png"

awk -v n="$FRAMES" -v w="$W" -v h="$H" -v a="$start" -v b="$end" \
  'BEGIN { printf "%d frames of %dx%d filmed in %.1f s\n", n, w, h, b - a }'
echo "wrote $out/original.mp4, $out/filtered.mp4 (with the original's sound) and $out/comparison.png"
