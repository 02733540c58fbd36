#!/usr/bin/env bash
# Installs what is missing, builds, then films a short generated clip through the
# filter: sample-out/ gets the original and filtered clips and a side-by-side still.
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
cat > "$out/settings.json" <<JSON
{
  "width": $W, "height": $H,
  "params": {
    "exposure": 0.5, "contrast": 1.1, "fade": 0.3, "fade-color": "warm",
    "white-balance": 5600, "halation-amount": 0.6, "halation-radius": 6,
    "bloom-amount": 0.2, "grain-iso": 800, "grain-size": 0.5,
    "vignette-amount": 0.35, "split-tone-amount": 0.6, "camera-shake-amount": 0.4
  }
}
JSON

source_clip=(-f lavfi -i "testsrc2=size=${W}x${H}:rate=24" -frames:v "$FRAMES")
raw_in=(-f rawvideo -pix_fmt rgba -s "${W}x${H}" -r 24 -i -)
encode=(-c:v libx264 -pix_fmt yuv420p -crf 18)

echo "settings ($out/settings.json):"
cat "$out/settings.json"
ffmpeg -v error -y "${source_clip[@]}" "${encode[@]}" "$out/original.mp4"
start=$(date +%s.%N)
ffmpeg -v error "${source_clip[@]}" -f rawvideo -pix_fmt rgba - \
  | "${BUILD_DIR:-build}/vesko-gpu" "$out/settings.json" \
  | ffmpeg -v error -y "${raw_in[@]}" "${encode[@]}" "$out/filtered.mp4"
end=$(date +%s.%N)

# One still of each, stacked: original on top, filtered below.
middle=$((FRAMES / 2))
ffmpeg -v error -y -i "$out/original.mp4" -i "$out/filtered.mp4" \
  -filter_complex "[0:v]select=eq(n\\,$middle)[a];[1:v]select=eq(n\\,$middle)[b];[a][b]vstack" \
  -frames:v 1 "$out/comparison.png"

awk -v n="$FRAMES" -v w="$W" -v h="$H" -v a="$start" -v b="$end" \
  'BEGIN { printf "%d frames of %dx%d filtered in %.1f s\n", n, w, h, b - a }'
echo "wrote $out/original.mp4, $out/filtered.mp4 and $out/comparison.png"
