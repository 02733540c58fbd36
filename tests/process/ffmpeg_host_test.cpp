// ffmpeg as a real host on both sides: a decoded clip piped through the filter and
// encoded losslessly; every frame must make it into the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "process/run_process.h"

namespace vesko::test {
namespace {

// Splits PATH on ':' and looks for an executable file of that name in each non-empty entry; an
// unset PATH reads as empty, so the answer is false and the test skips.
bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Single-quoted for the shell.
std::string quoted(const std::string& text) {
  // Each single quote becomes '\'' (close the quote, an escaped quote, reopen), so any text
  // survives the shell: it's gives 'it'\''s'.
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// pipefail makes the script's status nonzero when any stage of a pipeline fails, not only the
// last, so a failing filter in the middle of the ffmpeg pipeline fails the test.
ProcessResult run_shell(const std::string& script) {
  ProcessOptions options;
  options.program = "/bin/bash";
  options.args = {"-o", "pipefail", "-c", script};
  return run_process(options);
}

TEST(FfmpegHost, DecodedClipThroughTheFilterIsEncodedWhole) {
  if (!on_path("ffmpeg") || !on_path("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe not on PATH";
  TempDir dir;
  const std::string movie = dir.path() + "/out.mkv";
  const std::string init = R"({"width": 32, "height": 18, "params": {}})";

  // Twelve 32x18 RGBA frames at 10 per second go in; raw video carries no header, so the encoder's
  // -s and -r must repeat the size in the init message for the frames to line up.
  ProcessResult pipeline = run_shell(
      "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=32x18:rate=10 -frames:v 12"
      " -f rawvideo -pix_fmt rgba - | " +
      quoted(VESKO_BINARY) + " " + quoted(init) +
      " | ffmpeg -v error -f rawvideo -pix_fmt rgba -s 32x18 -r 10 -i - -c:v ffv1 -y " + quoted(movie));
  ASSERT_EQ(pipeline.status, 0) << pipeline;
  // With -v error on both ffmpeg runs, any text on stderr means something went wrong.
  EXPECT_TRUE(pipeline.err.empty()) << pipeline;

  ProcessResult probe = run_shell(
      "ffprobe -v error -count_frames -select_streams v:0"
      " -show_entries stream=width,height,nb_read_frames -of csv=p=0 " +
      quoted(movie));
  ASSERT_EQ(probe.status, 0) << probe;
  // -count_frames decodes the whole stream, so nb_read_frames counts the frames really stored;
  // csv=p=0 prints just width, height and count.
  EXPECT_EQ(probe.out, "32,18,12\n");
}

}  // namespace
}  // namespace vesko::test
