"""A real photograph for the README's pictures and the studio's benchmark: coffee.png of
Debian's python3-skimage (CC0, by Rachel Michetti), and clips made of it.

The file is taken from the installed package, or else from the package fetched with
apt-get download (no install) into a temporary folder."""
import os
import subprocess
import tempfile

PACKAGE = "python3-skimage"
INSIDE = "usr/lib/python3/dist-packages/skimage/data/coffee.png"
CREDIT = "coffee.png from Debian's python3-skimage, CC0 by Rachel Michetti"


def photograph(work):
    """The path of the photograph, fetched into `work` if the package is not installed."""
    installed = "/" + INSIDE
    if os.path.isfile(installed):
        return installed
    subprocess.run(["apt-get", "download", PACKAGE], cwd=work, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    package = next(os.path.join(work, n) for n in os.listdir(work)
                   if n.startswith(PACKAGE + "_") and n.endswith(".deb"))
    folder = tempfile.mkdtemp(dir=work)
    subprocess.run(["dpkg-deb", "-x", package, folder], check=True)
    return os.path.join(folder, INSIDE)


def clip(photo, path, width, height, seconds=2, rate=25):
    """An H.264 clip of the photograph at width x height: a slow push in, so that every
    frame differs as a camera's would, with a little sensor noise."""
    frames = round(seconds * rate)
    subprocess.run(
        ["ffmpeg", "-nostdin", "-v", "error", "-y", "-loop", "1", "-framerate", str(rate),
         "-i", photo, "-vf",
         f"scale={width}:{height}:force_original_aspect_ratio=increase:flags=lanczos,"
         f"crop={width}:{height},"
         f"zoompan=z='1+0.1*on/{frames}':x='iw/2-iw/zoom/2':y='ih/2-ih/zoom/2'"
         f":d=1:s={width}x{height}:fps={rate},noise=alls=3:allf=t,format=yuv420p",
         "-frames:v", str(frames), "-c:v", "libx264", "-crf", "16", path],
        check=True)
