#include "frei0r/sources.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "json/reader.h"

extern char** environ;

namespace vesko::frei0r {
namespace {

bool is_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ends_with(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string first_line(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find_first_not_of(" \t\r") != std::string::npos) return line;
  }
  return "no reason given";
}

// Runs `argv` without a shell and collects its standard output and error.
struct ChildResult {
  int status = -1;
  std::string out, err;
};

ChildResult run_child(const std::vector<std::string>& args) {
  ChildResult result;
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return result;
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawned != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    result.err = std::string("cannot start ") + args[0] + ": " + std::strerror(spawned);
    return result;
  }
  // Both streams at once, so a child that fills one pipe never waits on the other.
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_streams = 2;
  char chunk[65536];
  while (open_streams > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_streams;
      } else {
        sinks[i]->append(chunk, static_cast<size_t>(n));
      }
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace

Folders plugin_folders() {
  Dl_info info{};
  std::string dir = ".";
  if (::dladdr(reinterpret_cast<void*>(&plugin_folders), &info) && info.dli_fname) {
    dir = info.dli_fname;
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
  }
  return {dir + "/../../share/vesko-gpu/looks", dir + "/../vesko-gpu/python/vesko_lut.py"};
}

std::variant<json::Object, std::string> load_look(const std::string& choice, const std::string& looks_dir) {
  std::string path = choice;
  if (choice.find('/') == std::string::npos && !ends_with(choice, ".json") && !is_file(choice)) {
    path = looks_dir + "/" + choice + ".json";
    if (!is_file(path)) return "no look named \"" + choice + "\" in " + looks_dir;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot read look " + path + ": " + std::strerror(errno);
  std::ostringstream text;
  text << file.rdbuf();
  json::Value look;
  std::string error;
  if (!json::parse(text.str(), look, error)) return "look " + path + " is not valid JSON: " + error;
  if (!look.is_object()) return "look " + path + " must be a JSON object";
  const json::Value* params = look.find("params");
  if (!params) {
    json::Object settings = look.as_object();
    settings.erase("description");
    return settings;
  }
  if (!params->is_object()) return "look " + path + ": \"params\" must be a JSON object";
  return params->as_object();
}

std::variant<json::Object, std::string> load_lut(const std::string& path, const std::string& importer) {
  ChildResult child = run_child({"python3", importer, path});
  if (child.status != 0) return first_line(child.err);
  json::Value keys;
  std::string error;
  if (!json::parse(child.out, keys, error) || !keys.is_object() || !keys.find("lut")) {
    return "the LUT importer gave no table for " + path + (error.empty() ? "" : ": " + error);
  }
  return keys.as_object();
}

}  // namespace vesko::frei0r
