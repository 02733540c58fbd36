"""vesko-film: films a video file through vesko-gpu in one command.

ffprobe reads the clip, ffmpeg decodes it to RGBA frames with the clip's own colour
matrix and range, vesko-gpu gives them the look, and ffmpeg encodes the result (H.264,
CRF 18, BT.709 by default) with the audio, subtitles and metadata of the input. The
output is written under a temporary name beside OUTPUT and renamed at the end, so a
failure or Ctrl-C leaves no half file.

The modules, from the command line down:
- cli: the options, and which run they ask for;
- film: one run (a film, a preview, an init message), and the plan of chunks;
- chunks: the chunk job, GNU parallel, and the chunk worker;
- pipeline: decode | filter | encode for one range of frames;
- ffmpeg: ffmpeg command lines as pure functions;
- probe: what ffprobe says of the input;
- frames: frames of the clip by number, one at a time (for the studio);
- looks and settings: the settings of a run, checked against the filter's table;
- children: child processes and the progress line;
- output: how every file is written without destroying one;
- programs: finding vesko-gpu, ffmpeg and ffprobe; errors: FilmError.
"""
from .cli import main  # noqa: F401
