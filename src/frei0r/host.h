#pragma once
// What the plugin can tell about the host that calls it, from the library the call
// comes from: ffmpeg's frei0r filter (libavfilter, or an ffmpeg built statically)
// gives the time in milliseconds, not seconds, and hands frames with rows padded to
// 64 bytes, which frei0r has no way to describe.
namespace vesko::frei0r {

struct Host {
  bool is_ffmpeg = false;

  double seconds(double host_time) const { return is_ffmpeg ? host_time / 1000 : host_time; }
  // Rows of `width` RGBA pixels reach the plugin as frei0r says: without padding.
  bool rows_are_whole(unsigned width) const { return !is_ffmpeg || width % 16 == 0; }
};

// The host whose code is at `caller` (a return address into it).
Host host_at(const void* caller);

}  // namespace vesko::frei0r
