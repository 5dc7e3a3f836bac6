// The slot steps of a Slurm run: see slot_steps.h, and tools/tarsel-slot.cpp
// for the records and replies they exchange.
#include "exec/slot_steps.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "base/fatal.h"
#include "base/filecopy.h"
#include "base/settings.h"
#include "base/signal_block.h"
#include "exec/progress.h"

namespace tarsel {

slot_steps_state slotsteps;

namespace {

// Not srun's -u: it gives the task a pseudo-terminal for its standard
// output, whose line discipline turns each "\n" of a reply into "\r\n" (the
// slot writes with write(2), unbuffered anyway).
constexpr const char* kSlotCommand[] = {"srun", "-N1", "-n1", "--exact", "--quiet", "tarsel-slot"};
constexpr char kNoDeckFmt[] =
    "tarsel: (slotsteps) the slot step on node %s cannot read %s in the run's folder %s: a Slurm "
    "run needs a folder that every node of the allocation sees.\n";
constexpr char kNoStartFmt[] =
    "tarsel: (slotsteps) a slot step ended before its program ran (srun %s %d); see its message "
    "above.\n";
constexpr char kAllGoneFmt[] =
    "tarsel: (slotsteps) every slot step has ended, each after its one restart: the run cannot "
    "go on.\n";
constexpr char kBadReplyFmt[] = "tarsel: (slotsteps) the slot step on node %s sent a reply that is not one.\n";
constexpr char kLostFmt[] = "its Slurm slot step on node %s ended under it (srun %s %d); %s";
constexpr char kPipeFmt[] = "tarsel: (slotsteps) cannot make a pipe: %s\n";

struct slot {
  pid_t srun = -1;          // its srun, the leader of a group of its own; the job's handle
  int in = -1;              // srun's standard input: the job records
  int out = -1;             // srun's standard output: the replies
  std::string host;         // the node, from the ready line; "" until it came
  std::string buf;          // reply bytes not yet taken
  bool busy = false;        // a job is under way
  std::string deck;         // ... its deck
  int relay_out = -1;       // where its kept standard output goes
  int relay_err = -1;       // ... and error
  bool restarted = false;   // started again once already
  bool retired = false;     // ended twice: takes no more jobs
  // The reply being taken: its outcome, and how much of the three texts
  // that follow its line is still to come.
  bool in_reply = false;
  spice_end end;
  // The texts are followed by one "\n" (slurmstepd holds a line back until
  // it ends), taken as a fourth text of one byte.
  long long out_left = 0, err_left = 0, why_left = 0, end_left = 0;
};

std::vector<slot> slots;
std::deque<spice_end> ended;  // ended jobs not yet handed back

// The slots' input descriptors and sruns for the signal handler; changed
// only inside a signal_block.
std::vector<std::pair<int, pid_t>> handler_view;

void refreshview() {
  signal_block held;
  handler_view.clear();
  for (const slot& s : slots)
    if (s.srun > 0) handler_view.push_back({s.in, s.srun});
}

// Starts the step of slot s; fatal when srun cannot be started.
void startslot(slot& s) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    std::fprintf(stderr, kPipeFmt, std::strerror(errno));
    fatal();
  }
  std::vector<std::string> argv(std::begin(kSlotCommand), std::end(kSlotCommand));
  std::string why;
  const pid_t pid = startgroup(argv, redirect{nullptr, out[1]}, redirect{}, why, true, in[0]);
  close(in[0]);
  close(out[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    std::fprintf(stderr, "tarsel: (slotsteps) cannot start srun: %s\n", why.c_str());
    fatal();
  }
  s.srun = pid;
  s.in = in[1];
  s.out = out[0];
  s.host.clear();
  s.buf.clear();
  s.busy = false;
  s.in_reply = false;
  refreshview();
}

// Writes a kept stream's bytes where the slot's job sends them; the rest of
// the reply's texts are taken as they come.
void relay(int fd, const char* p, std::size_t n) {
  if (fd >= 0 && n > 0) writeall(fd, p, n);
}

// Takes what can be taken of s.buf: the ready line, then replies. A reply
// taken whole goes to `ended`.
void takereplies(slot& s) {
  for (;;) {
    if (s.in_reply) {
      long long* lefts[] = {&s.out_left, &s.err_left, &s.why_left, &s.end_left};
      const int fds[] = {s.relay_out, s.relay_err};
      std::size_t at = 0;
      for (int i = 0; i < 4 && at < s.buf.size(); ++i) {
        const auto n = static_cast<std::size_t>(
            std::min<long long>(*lefts[i], static_cast<long long>(s.buf.size() - at)));
        if (i < 2) relay(fds[i], s.buf.data() + at, n);
        else if (i == 2) s.end.why.append(s.buf, at, n);
        *lefts[i] -= static_cast<long long>(n);
        at += n;
        if (*lefts[i] > 0) break;
      }
      s.buf.erase(0, at);
      if (s.out_left > 0 || s.err_left > 0 || s.why_left > 0 || s.end_left > 0) return;
      s.in_reply = false;
      s.busy = false;
      ended.push_back(std::move(s.end));
      s.end = spice_end{};
      continue;
    }
    const std::size_t nl = s.buf.find('\n');
    if (nl == std::string::npos) return;
    const std::string line = s.buf.substr(0, nl);
    s.buf.erase(0, nl + 1);
    if (s.host.empty()) {
      s.host = line.compare(0, 6, "ready ") == 0 ? line.substr(6) : "unknown";
      continue;
    }
    if (line == "nodeck") {
      char here[4096] = "";
      if (getcwd(here, sizeof here) == nullptr) std::strcpy(here, ".");
      std::fprintf(stderr, kNoDeckFmt, s.host.c_str(), s.deck.c_str(), here);
      fatal();
    }
    char kind[16] = "";
    int value = 0;
    long long ol = 0, el = 0, wl = 0;
    if (std::sscanf(line.c_str(), "done %15s %d %lld %lld %lld", kind, &value, &ol, &el, &wl) !=
            5 ||
        ol < 0 || el < 0 || wl < 0 || wl > 4096) {
      std::fprintf(stderr, kBadReplyFmt, s.host.c_str());
      fatal();
    }
    s.end = spice_end{};
    s.end.pid = s.srun;
    if (std::strcmp(kind, "exit") == 0) s.end.status = (value & 0xff) << 8;
    else if (std::strcmp(kind, "signal") == 0) s.end.status = value & 0x7f;
    else if (std::strcmp(kind, "timeout") == 0) s.end.timed_out = true;
    s.in_reply = true;
    s.out_left = ol;
    s.err_left = el;
    s.why_left = wl;
    s.end_left = 1;
  }
}

// Reaps the srun of slot s, whose output has closed; its wait status.
int reap(slot& s) {
  close(s.in);
  close(s.out);
  s.in = s.out = -1;
  int status = 0;
  waitgroup(s.srun, 0, status);
  return status;
}

// The step of slot s has ended (its output closed): a job it ran fails, and
// the slot is started again once.
void slotended(slot& s) {
  const pid_t old = s.srun;
  const bool was_ready = !s.host.empty();
  const bool was_busy = s.busy;
  const std::string host = s.host;
  const int status = reap(s);
  const bool exited = WIFEXITED(status);
  const int code = exited ? WEXITSTATUS(status) : WTERMSIG(status);
  // A step ends with the allocation it runs in: an allocation that ended
  // under the run is named as such (checkholder ends the run then). salloc
  // may take a moment to see it; a slot that never started gives it that.
  checkholder();
  if (!was_ready) {
    for (int step = 0; step < 200; ++step) {
      const timespec t{0, 10'000'000};
      nanosleep(&t, nullptr);
      checkholder();
    }
    std::fprintf(stderr, kNoStartFmt, exited ? "exit status" : "signal", code);
    fatal();
  }
  const bool again = !s.restarted;
  s.srun = -1;
  s.busy = false;
  s.in_reply = false;
  if (again) {
    s.restarted = true;
    startslot(s);
  } else {
    s.retired = true;
    refreshview();
  }
  if (was_busy) {
    spice_end e;
    e.pid = old;
    char text[512];
    std::snprintf(text, sizeof text, kLostFmt, host.c_str(), exited ? "exit status" : "signal",
                  code, again ? "the slot was started again" : "the slot was not started again");
    e.lost = text;
    ended.push_back(std::move(e));
  }
  bool any = false;
  for (const slot& t : slots) any = any || !t.retired;
  if (!any) {
    std::fputs(kAllGoneFmt, stderr);
    fatal();
  }
}

// Reads what the busy slots send until at least one more job has ended (or
// none is busy).
void pump() {
  for (;;) {
    std::vector<pollfd> polls;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < slots.size(); ++i)
      if (slots[i].busy && slots[i].out >= 0) {
        polls.push_back({slots[i].out, POLLIN, 0});
        which.push_back(i);
      }
    if (polls.empty()) return;
    const int ms = progress.shown ? 1000 : -1;  // the status line's clock moves on meanwhile
    const int n = poll(polls.data(), polls.size(), ms);
    statustick();
    if (n <= 0) continue;
    const std::size_t before = ended.size();
    for (std::size_t k = 0; k < polls.size(); ++k) {
      if (polls[k].revents == 0) continue;
      slot& s = slots[which[k]];
      char buf[65536];
      const ssize_t r = read(s.out, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r > 0) {
        s.buf.append(buf, static_cast<std::size_t>(r));
        takereplies(s);
      } else {
        slotended(s);
      }
    }
    if (ended.size() > before) return;
  }
}

// Appends one zero-ended field.
void addfield(std::string& rec, const std::string& f) {
  rec += f;
  rec += '\0';
}

}  // namespace

pid_t startinslot(const spice_command& cmd, int out_fd, int err_fd, bool merge) {
  if (slots.empty()) {
    slots.resize(static_cast<std::size_t>(settings.jobs > 0 ? settings.jobs : 1));
    for (slot& s : slots) startslot(s);
  }
  slot* free = nullptr;
  for (;;) {
    for (slot& s : slots)
      if (!s.busy && !s.retired && s.srun > 0) {
        free = &s;
        break;
      }
    if (free != nullptr) break;
    pump();  // every slot busy: the first to end is handed back later
  }
  slot& s = *free;
  std::string rec;
  char limit[32];
  std::snprintf(limit, sizeof limit, "%.17g", settings.job_timeout > 0 ? settings.job_timeout : 0.0);
  for (const std::string& f : {std::string("job"), std::string(limit), cmd.deck, cmd.stdout_file,
                               cmd.stderr_file, std::string(merge ? "1" : "0"),
                               std::to_string(cmd.argv.size())})
    addfield(rec, f);
  for (const std::string& a : cmd.argv) addfield(rec, a);
  // A slot that has ended takes no record; its closed output tells.
  writeall(s.in, rec.data(), rec.size());
  s.busy = true;
  s.deck = cmd.deck;
  s.relay_out = out_fd;
  s.relay_err = err_fd;
  return s.srun;
}

spice_end waitanyslot() {
  if (ended.empty()) pump();
  if (ended.empty()) return spice_end{};
  spice_end e = std::move(ended.front());
  ended.pop_front();
  return e;
}

spice_end waitslot(pid_t h) {
  for (;;) {
    for (auto it = ended.begin(); it != ended.end(); ++it)
      if (it->pid == h) {
        spice_end e = std::move(*it);
        ended.erase(it);
        return e;
      }
    const std::size_t before = ended.size();
    pump();
    if (ended.size() == before) return spice_end{};  // nothing runs
  }
}

void endslots() {
  for (slot& s : slots)
    if (s.in >= 0) {
      close(s.in);
      s.in = -1;
    }
  // Each slot ends its job (if any) and exits at the end of its input;
  // srun then closes its output and exits. Up to the grace period.
  for (slot& s : slots) {
    if (s.srun <= 0) continue;
    bool closed = false;
    for (int step = 0; step < 500 && !closed; ++step) {
      pollfd p{s.out, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        char buf[4096];
        closed = read(s.out, buf, sizeof buf) <= 0;
      }
    }
    close(s.out);
    s.out = -1;
    int status = 0;
    if (closed) waitgroup(s.srun, 0, status);  // else ended with the other groups
  }
  slots.clear();
  ended.clear();
  refreshview();
  const bool on = slotsteps.on;
  slotsteps = slot_steps_state{};
  slotsteps.on = on;
}

void endslotsonsignal() {
  for (const auto& [in, pid] : handler_view) close(in);
  constexpr long kStep = 10'000'000;
  for (int step = 0; step < 200; ++step) {
    bool left = false;
    for (const auto& [in, pid] : handler_view)
      if (waitpid(pid, nullptr, WNOHANG) == 0) left = true;
    if (!left) return;
    const timespec t{0, kStep};
    nanosleep(&t, nullptr);
  }
}

}  // namespace tarsel
