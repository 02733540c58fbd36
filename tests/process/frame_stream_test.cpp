// The frame stream as a host sees it: whole frames in, one processed frame out for
// each, however the input arrives, and the exits at the end of input and on a
// vanished reader.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "process/run_process.h"

namespace vesko::test {
namespace {

// Every effect off and the grade neutral: RGB passes through, alpha becomes 255.
std::string identity_init(int width, int height) {
  return "{\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) +
         ", \"params\": {\"no-halation\": true, \"no-aberration\": true, \"no-bloom\": true, "
         "\"no-grain\": true, \"no-vignette\": true, \"camera-shake-amount\": 0}}";
}

// The same message for 16-bit frames.
std::string sixteen_bit(std::string init) { return init.insert(1, "\"pixel-format\": \"rgba64le\", "); }

std::string default_init(int width, int height) {
  return "{\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) +
         ", \"params\": {}}";
}

constexpr int kWidth = 8;
constexpr int kHeight = 4;
constexpr size_t kFrame = kWidth * kHeight * 4;

// Reproducible bytes of all values, alpha included.
std::string noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (char& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<char>(state >> 24);
  }
  return bytes;
}

// `out` is `in` with RGB kept (within 1) and alpha 255; reports the first mismatch.
void expect_identity(const std::string& in, const std::string& out) {
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const int expected = i % 4 == 3 ? 255 : static_cast<uint8_t>(in[i]);
    const int got = static_cast<uint8_t>(out[i]);
    ASSERT_LE(std::abs(got - expected), i % 4 == 3 ? 0 : 1)
        << "byte " << i << " (pixel " << i / 4 << ", channel " << i % 4 << ")";
  }
}

TEST(FrameStream, EmptyInputEndsCleanly) {
  ProcessResult r = run_vesko({identity_init(kWidth, kHeight)});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_TRUE(r.out.empty()) << r;
  EXPECT_TRUE(r.err.empty()) << r;
}

TEST(FrameStream, ClosedStdinReadsAsEmpty) {
  ProcessOptions options;
  options.args = {identity_init(kWidth, kHeight)};
  options.stdin_mode = StdinMode::kClosed;
  ProcessResult r = run_process(options);
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_TRUE(r.out.empty()) << r;
  EXPECT_TRUE(r.err.empty()) << r;
}

// A closed standard input is opened on /dev/null before anything else can take
// descriptor 0: the init file named by the process's own descriptor 0 is there, and
// empty.
TEST(FrameStream, ClosedStdinIsOpenedOnDevNull) {
  ProcessOptions options;
  options.args = {"/proc/self/fd/0"};
  options.stdin_mode = StdinMode::kClosed;
  ProcessResult r = run_process(options);
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, "Failed to parse init JSON: EOF while parsing a value at line 1 column 0\n") << r;
}

// A read that fails (here: standard input is a folder) is reported, status 1.
TEST(FrameStream, ReadErrorIsReported) {
  ProcessOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "exec \"$0\" \"$1\" < /", VESKO_BINARY, identity_init(kWidth, kHeight)};
  ProcessResult r = run_process(options);
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_TRUE(r.out.empty()) << r;
  EXPECT_EQ(r.err, "stdin read error: Is a directory (os error 21)\n");
}

// Rows of 256 bytes or a multiple are written out straight from the readback buffer;
// others are gathered from its padded rows first. Distinct frames show that neither
// way repeats, mixes or shifts a frame.
TEST(FrameStream, IdentitySettingsPassFramesThroughWithOpaqueAlpha) {
  struct Case {
    const char* name;
    int width, height;
  };
  const Case cases[] = {{"padded rows", kWidth, kHeight}, {"rows written in place", 64, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = noise(3 * static_cast<size_t>(c.width) * c.height * 4, 1);
    ProcessResult r = run_vesko({identity_init(c.width, c.height)}, input);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_TRUE(r.err.empty()) << r;
    expect_identity(input, r.out);
  }
}

// 16-bit frames ("pixel-format": "rgba64le") are 8 bytes a pixel on both streams: whole
// frames out, one for each whole frame in, rows padded or not in the readback. The
// colours pass through within the half floats of the working images (below 2^-10 of the
// value: 32 steps of 16 bits at most), alpha becomes 65535.
TEST(FrameStream, SixteenBitFramesAreEightBytesAPixel) {
  struct Case {
    const char* name;
    int width, height;
    size_t frames_in_bytes_of_8;  // the input's size, in eighths of a frame
  };
  const Case cases[] = {{"padded rows, two and a half frames", kWidth, kHeight, 20},
                        {"rows written in place, three frames", 32, 3, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t frame = static_cast<size_t>(c.width) * c.height * 8;
    const std::string init = sixteen_bit(identity_init(c.width, c.height));
    const std::string input = noise(c.frames_in_bytes_of_8 * frame / 8, 11);
    ProcessResult r = run_vesko({init}, input);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_TRUE(r.err.empty()) << r;
    ASSERT_EQ(r.out.size(), c.frames_in_bytes_of_8 / 8 * frame) << r;
    auto u16 = [](const std::string& bytes, size_t i) {
      return static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8;
    };
    for (size_t i = 0; i < r.out.size() / 2; ++i) {
      const int expected = i % 4 == 3 ? 65535 : u16(input, i);
      ASSERT_LE(std::abs(u16(r.out, i) - expected), i % 4 == 3 ? 0 : 1 + expected / 1024)
          << "channel " << i << " (pixel " << i / 4 << ")";
    }
  }
}

TEST(FrameStream, IncompleteLastFrameIsDroppedSilently) {
  struct Case {
    const char* name;
    size_t input_size;
    size_t frames_out;
  };
  const Case cases[] = {
      {"two and a half frames", 2 * kFrame + kFrame / 2, 2},
      {"one byte short of two frames", 2 * kFrame - 1, 1},
      {"less than a frame", kFrame / 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = noise(c.input_size, 2);
    ProcessResult r = run_vesko({identity_init(kWidth, kHeight)}, input);
    EXPECT_EQ(r.status, 0) << r;
    EXPECT_TRUE(r.err.empty()) << r;
    expect_identity(input.substr(0, c.frames_out * kFrame), r.out);
  }
}

// The bytes out do not depend on how the input was cut. With all effects on, frames
// still differ from one another (grain and shake follow the frame count), so any
// frame lost, doubled or misaligned changes the output. The first frame goes in
// alone and comes back before the rest is sent, so the rest really meets a running
// read loop piece by piece instead of piling up during start-up.
TEST(FrameStream, InputInPiecesGivesTheSameOutputAsInOnePiece) {
  struct Case {
    const char* name;
    int width, height;
    size_t piece;
    int pause_ms;
  };
  const Case cases[] = {
      {"single bytes", kWidth, kHeight, 1, 1},
      {"7-byte pieces across frame boundaries", kWidth, kHeight, 7, 1},
      // Frames above the 8 KiB input buffer, in pieces that end mid-frame and mid-buffer.
      {"large frames in pieces of 4099 bytes", 48, 48, 4099, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t frame = static_cast<size_t>(c.width) * c.height * 4;
    const std::string input = noise(3 * frame + frame / 3, 3);
    const std::vector<std::string> args = {default_init(c.width, c.height)};

    ProcessResult whole = run_vesko(args, input);
    ASSERT_EQ(whole.status, 0) << whole;
    ASSERT_EQ(whole.out.size(), 3 * frame) << whole;

    ProcessOptions options;
    options.args = args;
    options.piece_size = c.piece;
    options.piece_pause = std::chrono::milliseconds(c.pause_ms);
    ChildProcess child(options);
    ASSERT_TRUE(child.write(input.substr(0, frame)));
    ASSERT_TRUE(child.read_exact(frame).has_value());
    ASSERT_TRUE(child.write(input.substr(frame)));
    ProcessResult pieces = child.finish();
    EXPECT_EQ(pieces.status, 0) << pieces;
    EXPECT_TRUE(pieces.err.empty()) << pieces;
    EXPECT_TRUE(pieces.out == whole.out) << "output differs from the one-piece run";
  }
}

// A host that waits for each result before sending the next frame: every frame must
// come out whole while stdin is still open.
TEST(FrameStream, LockStepHostGetsEachFrameBeforeSendingTheNext) {
  ProcessOptions options;
  options.args = {identity_init(kWidth, kHeight)};
  options.timeout = std::chrono::seconds(60);
  ChildProcess child(options);
  std::string all_in;
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const std::string frame = noise(kFrame, 10 + i);
    all_in += frame;
    ASSERT_TRUE(child.write(frame));
    std::optional<std::string> out = child.read_exact(kFrame);
    ASSERT_TRUE(out.has_value()) << "stdout ended before the frame came back";
    expect_identity(frame, *out);
  }
  ProcessResult r = child.finish();
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_TRUE(r.err.empty()) << r;
  EXPECT_EQ(r.out.size(), 3 * kFrame) << "output beyond the three frames";
}

TEST(FrameStream, DefaultSettingsGiveOneOpaqueFramePerInputFrame) {
  constexpr size_t kFrames = 4;
  std::string input = noise(kFrames * kFrame, 4);
  for (size_t i = 3; i < input.size(); i += 4) input[i] = 0;  // transparent input
  ProcessResult r = run_vesko({default_init(kWidth, kHeight)}, input);
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_TRUE(r.err.empty()) << r;
  ASSERT_EQ(r.out.size(), kFrames * kFrame) << r;
  for (size_t i = 3; i < r.out.size(); i += 4) {
    ASSERT_EQ(static_cast<uint8_t>(r.out[i]), 255) << "alpha of pixel " << i / 4;
  }
  // The effects really ran: the output is not the input.
  EXPECT_FALSE(r.out.substr(0, kFrame) == input.substr(0, kFrame));
}

// The reader goes away after the first frame while many more are queued: the next
// write fails with a broken pipe, which is reported rather than killing the process.
TEST(FrameStream, ReaderClosingStdoutIsAWriteError) {
  ProcessOptions options;
  options.args = {identity_init(kWidth, kHeight)};
  options.close_stdout_after = kFrame;
  ProcessResult r = run_process(options, noise(200 * kFrame, 5));
  EXPECT_EQ(r.signal, 0) << r;
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, "stdout write error: Broken pipe (os error 32)\n");
  EXPECT_EQ(r.out.size(), kFrame);
}

// Frames larger than the 1 MiB the filter may enlarge its pipes to: once the test has
// let the stdout pipe fill up, reading nothing, the filter is inside the frame's write.
constexpr int kBigWidth = 512, kBigHeight = 520;
constexpr size_t kBigFrame = size_t{kBigWidth} * kBigHeight * 4;
static_assert(kBigFrame > (size_t{1} << 20), "larger than any pipe the filter asks for");

// A host stops the filter with SIGTERM or SIGINT while its reader is slow: a frame is
// being written when the signal comes, and the next one may already be read in and
// rendering. Every frame started goes out whole, then the process ends by the signal.
// Between frames, blocked in a read, the signal ends it at once.
TEST(FrameStream, StopSignalsNeverTearAFrame) {
  struct Case {
    const char* name;
    int signo;
    size_t frames_in;   // frames sent before the signal; 0: one, and its result read back
    bool deep = false;  // 16-bit frames
  };
  const Case cases[] = {
      {"SIGTERM while a frame is written", SIGTERM, 1},
      {"SIGINT while a frame is written", SIGINT, 1},
      {"SIGTERM while a frame is written and the next ones are in", SIGTERM, 3},
      {"SIGTERM while waiting for input", SIGTERM, 0},
      {"SIGTERM while a 16-bit frame is written and the next ones are in", SIGTERM, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t frame = c.deep ? 2 * kBigFrame : kBigFrame;
    ProcessOptions options;
    const std::string init = identity_init(kBigWidth, kBigHeight);
    options.args = {c.deep ? sixteen_bit(init) : init};
    options.timeout = std::chrono::seconds(60);
    ChildProcess child(options);
    if (c.frames_in > 0) {
      ASSERT_TRUE(child.write(noise(c.frames_in * frame, 6)));
      ASSERT_TRUE(child.wait_until_stdout_is_full());
      ASSERT_TRUE(child.running());
    } else {
      ASSERT_TRUE(child.write(noise(frame, 7)));
      ASSERT_TRUE(child.read_exact(frame).has_value());  // back in the read loop
    }
    child.send_signal(c.signo);
    if (c.frames_in > 0) {
      // Held back: still running while the test reads nothing. (The handler may run
      // on any thread, so a process ending at once could do so a little later.)
      EXPECT_FALSE(child.wait_for_end(std::chrono::seconds(1))) << "ended in the middle of the frame";
    }
    ProcessResult r = child.finish();
    EXPECT_EQ(r.signal, c.signo) << r;
    EXPECT_TRUE(r.err.empty()) << r;
    if (c.frames_in < 2) {
      EXPECT_EQ(r.out.size(), frame) << r;
    } else {
      // How many frames had started by the signal depends on timing (the test reads
      // while it writes); each that had went out whole.
      EXPECT_EQ(r.out.size() % frame, 0u) << r;
      EXPECT_GE(r.out.size(), frame) << r;
    }
  }
}

// A second, different signal while a frame is held back (its reader stalled) ends the
// process at once, with the frame cut short: a user pressing Ctrl-C again is obeyed.
// Different signals, since a second one of the same kind may merge with the first
// while it is pending. Whichever is handled second ends the process.
TEST(FrameStream, SecondStopSignalDuringAFrameEndsAtOnce) {
  ProcessOptions options;
  options.args = {identity_init(kBigWidth, kBigHeight)};
  options.timeout = std::chrono::seconds(60);
  ChildProcess child(options);
  ASSERT_TRUE(child.write(noise(kBigFrame, 8)));
  ASSERT_TRUE(child.wait_until_stdout_is_full());
  child.send_signal(SIGTERM);
  child.send_signal(SIGINT);
  EXPECT_TRUE(child.wait_for_end(std::chrono::seconds(20))) << "still running with nothing read";
  ProcessResult r = child.finish();
  EXPECT_TRUE(r.signal == SIGTERM || r.signal == SIGINT) << r;
  EXPECT_LT(r.out.size(), kBigFrame) << r;
  EXPECT_TRUE(r.err.empty()) << r;
}

}  // namespace
}  // namespace vesko::test
