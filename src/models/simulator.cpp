// Running the simulator of the current job as a child process.
//
// The simulator is started directly with posix_spawnp, never through a
// shell: job file names carry the user's pin name, and a name such as
// "a;b" or "$(x)" must stay a file name. Output redirections are opened here,
// as a shell would open them.
#include "models/simulator.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/settings.h"
#include "models/model_state.h"
#include "models/progress.h"

extern char** environ;


spice_command spicecommand() {
  const std::string& in = jobstate.spice_in;
  const std::string& out = jobstate.spice_out;
  const std::string& msg = jobstate.spice_msg;
  switch (settings.spice) {
    case simulator::spice2: return {{"spice", in, out}, "", ""};
    case simulator::spice3: return {{"spice3", "-b", in}, out, msg};
    case simulator::pspice: return {{"pspice", in, out, "/D0"}, "", ""};
    case simulator::hspice: return {{"hspice", in}, out, msg};
    default: return {};
  }
}

// Opens a redirection target the way "cmd >file" does: created or
// truncated, close-on-exec in tarsel itself (the child gets it by dup2).
static int openredirect(const std::string& name) {
  return open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

static bool emptyfile(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) != 0 || st.st_size == 0;
}

// Starts argv with the redirections and waits for it. Returns "" when the
// program ran, else why it could not be started.
static std::string spawnandwait(const spice_command& cmd) {
  int out_fd = -1, err_fd = -1;
  if (!cmd.stdout_file.empty() && (out_fd = openredirect(cmd.stdout_file)) < 0)
    return "cannot create " + cmd.stdout_file + ": " + std::strerror(errno);
  if (!cmd.stderr_file.empty() && (err_fd = openredirect(cmd.stderr_file)) < 0) {
    std::string why = "cannot create " + cmd.stderr_file + ": " + std::strerror(errno);
    if (out_fd >= 0) close(out_fd);
    return why;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  if (err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);

  std::vector<char*> argv;
  for (const auto& a : cmd.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // Whatever tarsel has buffered goes out before the child can write to
  // the same streams.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  if (rc != 0) return std::strerror(rc);

  int status = 0;
  statusshow();
  const bool waited = waitchild(pid, status);
  statushide();
  if (!waited) return "";  // the child is gone either way
  // The simulator's own status says nothing the reader cannot see in its
  // output; only the "not found" status 127 is worth a word, unless the
  // program said itself what it did not find (the spice3 command when
  // ngspice is missing): its reader shows those words.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 &&
      (cmd.stderr_file.empty() || emptyfile(cmd.stderr_file)))
    return "command not found (exit status 127)";
  return "";
}

// Start messages, one per simulator, with the deck's name.
static void startmessage() {
  static constexpr char kSpice2Fmt[] = "tarsel: Starting SPICE2 job, input file %s.\n";
  static constexpr char kSpice3Fmt[] = "tarsel: Starting SPICE3 job, input file %s.\n";
  static constexpr char kPspiceFmt[] = "tarsel: Starting PSPICE job, input file %s.\n";
  static constexpr char kHspiceFmt[] = "tarsel: Starting HSPICE job, input file %s.\n";
  const char* in = jobstate.spice_in.c_str();
  switch (settings.spice) {
    case simulator::spice2: std::fprintf(stderr, kSpice2Fmt, in); break;
    case simulator::spice3: std::fprintf(stderr, kSpice3Fmt, in); break;
    case simulator::pspice: std::fprintf(stderr, kPspiceFmt, in); break;
    case simulator::hspice: std::fprintf(stderr, kHspiceFmt, in); break;
    default: break;
  }
}

void callspice() {
  static constexpr char kNoStartFmt[] = "tarsel: (callspice) cannot start %s: %s\n";
  spice_command cmd = spicecommand();
  if (cmd.argv.empty()) return;
  startmessage();
  std::string why = spawnandwait(cmd);
  if (why.empty()) {
    ++totals.jobs_run;
    return;
  }
  // The job's reader then finds no output and reports the job aborted.
  std::fprintf(stderr, kNoStartFmt, cmd.argv[0].c_str(), why.c_str());
}

