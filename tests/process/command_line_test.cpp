// The command line and the init message: which argument is read, inline text
// against a file, and every start-up failure with its message and status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "process/run_process.h"

namespace vesko::test {
namespace {

const char kUsage[] = "Usage: vesko-gpu <init-json|init-json-file>\n";
const char kNoSuchFile[] = ": No such file or directory (os error 2)\n";

enum class Match {
  kExact,              // stderr is exactly the text
  kOneLineContaining,  // stderr is one line that contains the text
  kDiagnostic,         // stderr says something (the text is not checked)
};

struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string err;
  Match match;
  int status;
  std::optional<std::string> argv0 = std::nullopt;
  std::optional<std::string> working_dir = std::nullopt;
};

void expect_case(const Case& c) {
  SCOPED_TRACE(c.name);
  ProcessOptions options;
  options.args = c.args;
  options.argv0 = c.argv0;
  options.working_dir = c.working_dir;
  ProcessResult r = run_process(options);
  EXPECT_EQ(r.status, c.status) << r;
  EXPECT_TRUE(r.out.empty()) << r;
  switch (c.match) {
    case Match::kExact: EXPECT_EQ(r.err, c.err); break;
    case Match::kOneLineContaining:
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r;
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r;
      break;
    case Match::kDiagnostic: EXPECT_FALSE(r.err.empty()) << r; break;
  }
}

std::string parse_error(const std::string& description) {
  return "Failed to parse init JSON: " + description + "\n";
}

std::string read_error(const std::string& path, const std::string& reason) {
  return "Failed to read init JSON file " + path + ": " + reason + "\n";
}

// A message with a LUT of `values` zeros.
std::string message_with_lut(size_t values) {
  std::string text = R"({"width": 4, "height": 4, "params": {}, "lut": [)";
  for (size_t i = 0; i < values; ++i) text += i == 0 ? "0" : ",0";
  return text + "]}";
}

constexpr size_t kFullLutValues = 33 * 33 * 33 * 3;

TEST(CommandLine, NoArgumentPrintsTheUsageLine) {
  expect_case({"no argument", {}, kUsage, Match::kExact, 1});
}

// Leading Unicode white space is skipped to decide; the text itself is not trimmed,
// so the JSON reader sees (and counts columns over) the white space.
TEST(CommandLine, InlineTextIsRecognisedAfterUnicodeWhiteSpace) {
  const std::vector<Case> cases = {
      {"spaces", {"   {}"}, parse_error("missing field `width` at line 1 column 5"), Match::kExact, 1},
      {"line feed and tab",
       {"\n\t{}"},
       parse_error("missing field `width` at line 2 column 3"),
       Match::kExact,
       1},
      {"U+00A0", {"\xC2\xA0{}"}, parse_error("expected value at line 1 column 1"), Match::kExact, 1},
      {"U+0085", {"\xC2\x85{}"}, parse_error("expected value at line 1 column 1"), Match::kExact, 1},
      {"U+3000 after a space",
       {" \xE3\x80\x80{}"},
       parse_error("expected value at line 1 column 2"),
       Match::kExact,
       1},
  };
  for (const Case& c : cases) expect_case(c);
}

TEST(CommandLine, AnythingButAnObjectNamesAFile) {
  const std::vector<Case> cases = {
      {"array form",
       {"[8, 4, {}]"},
       std::string("Failed to read init JSON file [8, 4, {}]") + kNoSuchFile,
       Match::kExact,
       1},
      {"empty argument", {""}, std::string("Failed to read init JSON file ") + kNoSuchFile, Match::kExact, 1},
      {"white space only",
       {" \t"},
       std::string("Failed to read init JSON file  \t") + kNoSuchFile,
       Match::kExact,
       1},
      {"zero-width space is not white space",
       {"\xE2\x80\x8B{}"},
       std::string("Failed to read init JSON file \xE2\x80\x8B{}") + kNoSuchFile,
       Match::kExact,
       1},
  };
  for (const Case& c : cases) expect_case(c);
}

TEST(CommandLine, InitFileFailures) {
  TempDir dir;
  const std::string missing = dir.path() + "/missing.json";
  const std::string not_utf8 =
      dir.write_file("latin1.json", "{\"width\": 8, \"height\": 4, \"params\": {\"name\": \"caf\xE9\"}}");
  const std::string truncated_utf8 = dir.write_file("cut.json", "{\"width\": 8 } \xE2\x82");
  const std::string bad_message = dir.write_file("bad.json", "{\n  \"width\": 8,\n  \"height\": 4\n}\n");
  const std::string short_lut = dir.write_file("short_lut.json", message_with_lut(kFullLutValues - 1));
  dir.write_file(" spaced.json", "{}");

  const std::vector<Case> cases = {
      {"missing file",
       {missing},
       read_error(missing, "No such file or directory (os error 2)"),
       Match::kExact,
       1},
      {"directory", {dir.path()}, read_error(dir.path(), "Is a directory (os error 21)"), Match::kExact, 1},
      {"not UTF-8", {not_utf8}, read_error(not_utf8, "stream did not contain valid UTF-8"), Match::kExact, 1},
      {"UTF-8 cut short at the end",
       {truncated_utf8},
       read_error(truncated_utf8, "stream did not contain valid UTF-8"),
       Match::kExact,
       1},
      {"invalid message, position over several lines",
       {bad_message},
       parse_error("missing field `params` at line 4 column 1"),
       Match::kExact,
       1},
      // The path is used verbatim: the leading blank is part of the file name.
      {"relative path with a leading blank",
       {" spaced.json"},
       parse_error("missing field `width` at line 1 column 2"),
       Match::kExact,
       1,
       std::nullopt,
       dir.path()},
      {"relative path that does not exist",
       {"spaced.json"},
       read_error("spaced.json", "No such file or directory (os error 2)"),
       Match::kExact,
       1,
       std::nullopt,
       dir.path()},
      {"LUT one value short of the last triple", {short_lut}, "LUT", Match::kOneLineContaining, 1},
  };
  for (const Case& c : cases) expect_case(c);
}

// The init file is read up to 64 MiB; a larger one, or an endless device, is refused
// with one line instead of being read until memory runs out.
TEST(CommandLine, InitFilesBeyondTheSizeLimitAreRefused) {
  TempDir dir;
  const std::string oversized = dir.path() + "/oversized.json";
  {
    // Sparse: one byte past the limit without writing 64 MiB.
    std::string first = "{";
    dir.write_file("oversized.json", first);
    ASSERT_EQ(::truncate(oversized.c_str(), (off_t{64} << 20) + 1), 0);
  }
  const std::string reason = "the file is larger than the 64 MiB an init message may have";
  const std::vector<Case> cases = {
      {"endless device", {"/dev/zero"}, read_error("/dev/zero", reason), Match::kExact, 1},
      {"regular file one byte over", {oversized}, read_error(oversized, reason), Match::kExact, 1},
  };
  for (const Case& c : cases) expect_case(c);
}

// Exactly 64 MiB is still read, from a regular file and from a stream alike; one byte
// more through a stream is refused like the larger file above.
TEST(CommandLine, InitOfExactlyTheSizeLimitIsRead) {
  constexpr size_t kLimit = size_t{64} << 20;
  TempDir dir;
  const std::string at_limit = dir.path() + "/at_limit.json";
  {
    // Sparse: a brace and NUL bytes up to the limit, which the JSON reader then refuses.
    dir.write_file("at_limit.json", "{");
    ASSERT_EQ(::truncate(at_limit.c_str(), static_cast<off_t>(kLimit)), 0);
  }
  expect_case(
      {"regular file at the limit", {at_limit}, "Failed to parse init JSON: ", Match::kOneLineContaining, 1});

  // A whole message padded with blanks, read from /dev/stdin: accepted at the limit,
  // and with no frames after it the run ends cleanly.
  std::string message = "{\"width\": 8, \"height\": 4, \"params\": {}}";
  message.resize(kLimit, ' ');
  const struct {
    const char* name;
    size_t size;
    int status;
    std::string err;
  } cases[] = {
      {"stream at the limit", kLimit, 0, ""},
      {"stream one byte over", kLimit + 1, 1,
       read_error("/dev/stdin", "the file is larger than the 64 MiB an init message may have")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    message.resize(c.size, ' ');
    ProcessOptions options;
    options.args = {"/dev/stdin"};
    ProcessResult r = run_process(options, message);
    EXPECT_EQ(r.status, c.status) << r;
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(r.out.empty()) << r;
  }
}

// An allocation that fails ends the process with one line, not an abort. The address
// space limit makes the growing read of /dev/zero fail before the size limit is met.
TEST(CommandLine, RunningOutOfMemoryIsOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
#endif
  ProcessOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "ulimit -v 100000 && exec \"$0\" /dev/zero", VESKO_BINARY};
  ProcessResult r = run_process(options);
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, "Out of memory\n");
  EXPECT_TRUE(r.out.empty()) << r;
}

TEST(CommandLine, OnlyTheFirstArgumentIsRead) {
  expect_case({"extra arguments",
               {"{}", "{\"width\": 8, \"height\": 4, \"params\": {}}", "\xFF\xFE", ""},
               parse_error("missing field `width` at line 1 column 2"),
               Match::kExact,
               1});
}

TEST(CommandLine, ArgumentsThatAreNotUtf8AreFatal) {
  const std::vector<Case> cases = {
      {"stray byte", {"\xFF"}, "", Match::kDiagnostic, 101},
      {"inline text with a Latin-1 byte", {"{\"width\": \"\xE9\"}"}, "", Match::kDiagnostic, 101},
      {"sequence cut short", {"\xE2\x82"}, "", Match::kDiagnostic, 101},
      {"overlong slash", {"\xC0\xAF"}, "", Match::kDiagnostic, 101},
      {"UTF-16 surrogate", {"\xED\xA0\x80{}"}, "", Match::kDiagnostic, 101},
      {"program path", {"{}"}, "", Match::kDiagnostic, 101, std::string("vesko-\xFF")},
  };
  for (const Case& c : cases) expect_case(c);
}

// Sizes the device cannot take and a table too short to fill 33x33x33 texels are
// reported in one line before any GPU work.
TEST(CommandLine, RendererInputsAreCheckedFirst) {
  auto sized = [](const std::string& w, const std::string& h) {
    return "{\"width\": " + w + ", \"height\": " + h + ", \"params\": {}}";
  };
  const std::vector<Case> cases = {
      {"zero width", {sized("0", "4")}, "0x4", Match::kOneLineContaining, 1},
      {"zero height", {sized("4", "0")}, "4x0", Match::kOneLineContaining, 1},
      {"width above 8192", {sized("8193", "1")}, "8193x1", Match::kOneLineContaining, 1},
      {"height above 8192", {sized("1", "8193")}, "1x8193", Match::kOneLineContaining, 1},
      {"largest u32",
       {sized("4294967295", "4294967295")},
       "4294967295x4294967295",
       Match::kOneLineContaining,
       1},
      {"one LUT triple", {message_with_lut(3)}, "LUT", Match::kOneLineContaining, 1},
      {"empty LUT", {message_with_lut(0)}, "LUT", Match::kOneLineContaining, 1},
  };
  for (const Case& c : cases) expect_case(c);
}

// A frame is uploaded and read in buffers of its own size: one larger than the device's
// largest buffer (8192 square at 16 bits a channel is 512 MiB; the software driver binds
// 128 MiB) is refused in one line when the device is up, not a GPU error at the first
// frame.
TEST(CommandLine, AFrameBeyondTheLargestBufferIsOneLine) {
  const ProcessResult r =
      run_vesko({R"({"width": 8192, "height": 8192, "pixel-format": "rgba64le", "params": {}})"});
  if (r.status == 0 && r.err.empty()) GTEST_SKIP() << "this device takes buffers of 512 MiB";
  EXPECT_EQ(r.status, 1) << r;
  const std::string start =
      "GPU init failed: frames of 8192x8192 rgba64le take 536870912 bytes, more than this GPU's largest "
      "buffer (";
  EXPECT_EQ(r.err.compare(0, start.size(), start), 0) << r;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r;
}

// Accepted messages bring up the renderer; with no frames the run ends cleanly.
TEST(CommandLine, AcceptedMessagesEndCleanlyOnEmptyInput) {
  TempDir dir;
  const std::string array_form = dir.write_file("array.json", "[8, 4, {\"no-grain\": true}]");
  const std::string array_with_null_lut = dir.write_file("array_null.json", "\n[8, 4, {}, null]\n");
  const std::string full_lut = dir.write_file("lut.json", message_with_lut(kFullLutValues));
  const std::vector<Case> cases = {
      {"array form from a file", {array_form}, "", Match::kExact, 0},
      {"array form with a null LUT", {array_with_null_lut}, "", Match::kExact, 0},
      {"inline after spaces, extra non-UTF-8 argument",
       {"  {\"width\": 8, \"height\": 4, \"params\": {}}", "\xFF"},
       "",
       Match::kExact,
       0},
      {"complete LUT", {full_lut}, "", Match::kExact, 0},
      {"largest width", {"{\"width\": 8192, \"height\": 1, \"params\": {}}"}, "", Match::kExact, 0},
  };
  for (const Case& c : cases) expect_case(c);
}

}  // namespace
}  // namespace vesko::test
