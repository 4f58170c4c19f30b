/*
 * Runs a network of binkd servers on loopback ports, one for each board. Add makes a board's
 * folders and reserves its port; Start writes the configurations, which name the linked boards'
 * ports, and launches the servers, so the boards must be added before it. Poll and Deliver run a
 * short-lived client on a board's configuration and return once no server has a child process
 * left. QueuePacket puts mail where such a client looks for it, under the mailer's own lock file.
 */
#include "tests/support/ftn_network.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/monotonic_ms.h"

namespace testing_support {
namespace {

// The FTN domain every board of the network is in, as fsxNet's boards
// name theirs.
constexpr char kDomain[] = "fsxnet";

// Ten milliseconds, the step of the waiting loops below.
void Pause() {
  timespec pause{0, 10 * 1000 * 1000};
  nanosleep(&pause, nullptr);
}

// Pads with zeros to at least `digits` places, in lower case: Hex(100, 4) is "0064".
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

// A loopback port nobody listens on, with the socket that holds it until
// the board's binkd is started.
int ReservePort(int* port) {
  // Close-on-exec keeps started programs from inheriting the socket, which would hold the port
  // after this process has closed it.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The zeroed address asks for port 0, so the kernel picks a free one and getsockname tells
  // which. The socket never listens, so Listening does not take it for a server.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    throw std::runtime_error("no free loopback port");
  }
  *port = ntohs(address.sin_port);
  return fd;
}

// Whether something listens on 127.0.0.1:port (the kernel's TCP table).
bool Listening(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  char local[32];
  // The table shows the address as a little-endian hex word and the port in hex: port 8080 is
  // "0100007F:1F90". State 0A is LISTEN. Reading the table opens no connection that the server
  // would see as a session.
  std::snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(port));
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, address, remote, state;
    fields >> slot >> address >> remote >> state;
    if (address == local && state == "0A") return true;
  }
  return false;
}

// Whether any process has `parent` as its parent (a server's session).
bool HasChildren(pid_t parent) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string text;
    std::getline(stat, text);
    // pid (comm) state ppid: the name may hold blanks and parentheses.
    std::size_t close = text.rfind(')');
    // A process that ended since the folder was read leaves the text empty, and is skipped here.
    if (close == std::string::npos) continue;
    // Taking the last parenthesis matters: in "12 (a) b) S 7" the state is S and the parent 7.
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) {
      found = true;
      break;
    }
  }
  closedir(proc);
  return found;
}

std::string Tail(const std::string& text, std::size_t size) {
  return text.size() <= size ? text : "..." + text.substr(text.size() - size);
}

// Kills a binkd and everything it forked: each runs in a session of its
// own (RunningProgram), so its process group is all of them, the shells
// and doors its exec started included.
void KillGroup(RunningProgram& program) {
  // A negative number addresses the group. The test matters, since kill with 0 would hit the
  // test's own group.
  if (program.pid() > 0) kill(-program.pid(), SIGKILL);
}

}  // namespace

// `folder_` has to be initialised before `setup_`, which takes `setup` over and may leave its name
// empty. Members are initialised in the order of their declaration, not of this list.
FtnBoard::FtnBoard(const std::string& root, FtnBoardSetup setup)
    : folder_(root + "/" + setup.name), setup_(std::move(setup)) {}

FtnNetwork::FtnNetwork(std::string root) : root_(std::move(root)) {}

FtnNetwork::~FtnNetwork() {
  for (auto& board : boards_) {
    if (board->server_) KillGroup(*board->server_);
    // Still open only for a board that Start did not reach.
    if (board->portHolder_ >= 0) close(board->portHolder_);
  }
  // RunningProgram's destructor then reaps each server.
}

FtnBoard& FtnNetwork::Add(FtnBoardSetup setup) {
  auto board = std::make_unique<FtnBoard>(root_, std::move(setup));
  for (const char* folder : {"", "/door", "/outb", "/in", "/insecure", "/partial"}) {
    std::filesystem::create_directories(board->folder_ + folder);
  }
  for (const FtnLink& link : board->setup_.links) {
    if (!link.ibox.empty()) std::filesystem::create_directories(link.ibox);
  }
  int fd = ReservePort(&board->port_);
  // Held until Start, so that no two boards get the same port.
  board->portHolder_ = fd;
  boards_.push_back(std::move(board));
  // The board is held by pointer, so the reference stays good when later boards are added.
  return *boards_.back();
}

// The exec line makes binkd run the board's toss command in its door folder when a *.pkt file
// arrives, with both output streams appended to the toss log.
void FtnNetwork::WriteConfig(const FtnBoard& board) const {
  const FtnBoardSetup& setup = board.setup_;
  std::ostringstream cfg;
  cfg << "# " << setup.name << ": one board of the test network\n"
      << "domain " << kDomain << " " << board.outbound() << " " << setup.address.zone << "\n"
      << "address " << echomail::FormatAddress(setup.address) << "@" << kDomain << "\n"
      << "sysname \"" << setup.name << "\"\n"
      << "location \"Loopback\"\n"
      << "sysop \"Scrivlet test\"\n"
      << "nodeinfo 115200,TCP,BINKP\n"
      << "log " << board.log() << "\n"
      << "loglevel 6\n"
      << "conlog 1\n"
      << "iport " << board.port() << "\n"
      << "listen 127.0.0.1\n"
      << "inbound " << board.inbound() << "\n"
      << "inbound-nonsecure " << board.folder() << "/insecure\n"
      << "temp-inbound " << board.folder() << "/partial\n"
      << "exec \"cd " << board.door() << " && " << setup.tossCommand << " >> " << board.tossLog()
      << " 2>&1\" *.pkt\n";
  for (const FtnLink& link : setup.links) {
    // Stays 0 when the link's address belongs to no board added so far.
    int port = 0;
    for (const auto& other : boards_) {
      if (other->setup_.address == link.address) port = other->port();
    }
    cfg << "node " << echomail::FormatAddress(link.address) << "@" << kDomain
        << " 127.0.0.1:" << port << " " << link.sessionPassword;
    // The dashes hold the places of the two fields before the inbound folder.
    if (!link.ibox.empty()) cfg << " - - " << link.ibox;
    cfg << "\n";
  }
  WriteWhole(board.config(), cfg.str());
}

bool FtnNetwork::Start(std::string* why) {
  for (const auto& board : boards_) WriteConfig(*board);
  for (auto& board : boards_) {
    // The server cannot bind the port while it is held here. The -1 keeps the destructor from
    // closing the same number again, which might be another file by then.
    close(board->portHolder_);
    board->portHolder_ = -1;
    StartOptions options;
    options.folder = board->folder_;
    board->server_ = std::make_unique<RunningProgram>(
        kBinkd, std::vector<std::string>{"-s", board->config()}, options);
    long long deadline = NowMs() + 10000;
    while (!Listening(board->port())) {
      // A server that has ended will never listen, so the wait stops early instead of using up its
      // ten seconds.
      if (!board->server_->running() || NowMs() > deadline) {
        *why = board->setup_.name + "'s binkd does not listen on port " +
               std::to_string(board->port()) + ": " + board->server_->err() + "\n" + Logs();
        return false;
      }
      Pause();
    }
  }
  return true;
}

bool FtnNetwork::ServersIdle() const {
  for (const auto& board : boards_) {
    if (board->server_ && HasChildren(board->server_->pid())) return false;
  }
  return true;
}

bool FtnNetwork::RunClient(const FtnBoard& board, std::vector<std::string> args, std::string* why,
                           int ms) {
  // The configuration's path comes last, after the options.
  args.push_back(board.config());
  StartOptions options;
  options.folder = board.folder_;
  RunningProgram client(kBinkd, args, options);
  client.CloseInput();
  // One deadline covers both waits: if the client takes 20 of 30 seconds, the servers have 10 left
  // to become idle.
  long long deadline = NowMs() + ms;
  while (client.running() && NowMs() < deadline) Pause();
  if (client.running()) {
    KillGroup(client);
    // Reaps the killed client before the logs are read.
    client.WaitForExit(5000);
    *why = board.setup_.name + "'s binkd client did not quit within " + std::to_string(ms) +
           " ms\n" + Logs();
    return false;
  }
  int code = client.WaitForExit(5000);
  if (code != 0) {
    *why = board.setup_.name + "'s binkd client ended with " + std::to_string(code) + ": " +
           client.err() + "\n" + Logs();
    return false;
  }
  // A server's session, and the toss it starts, may outlast the client. Returning earlier would
  // let the caller look for results not yet written.
  while (!ServersIdle()) {
    if (NowMs() > deadline) {
      *why = "a binkd session (or its exec) still runs " + std::to_string(ms) +
             " ms after the poll\n" + Logs();
      return false;
    }
    Pause();
  }
  return true;
}

bool FtnNetwork::Poll(const FtnBoard& board, const echomail::FidoAddress& link, std::string* why,
                      int ms) {
  // Names one node, so it is called even when no mail waits for it. Deliver names none and leaves
  // the choice to what is queued.
  return RunClient(board, {"-p", "-P", echomail::FormatAddress(link) + "@" + kDomain}, why, ms);
}

bool FtnNetwork::Deliver(const FtnBoard& board, std::string* why, int ms) {
  return RunClient(board, {"-p"}, why, ms);
}

std::string FtnNetwork::Logs() const {
  std::string all;
  for (const auto& board : boards_) {
    // A log that does not exist yet reads as empty, so this also works before the servers have
    // run.
    all += "--- " + board->log() + "\n" + Tail(ReadWhole(board->log()), 6000);
    all += "--- " + board->tossLog() + "\n" + Tail(ReadWhole(board->tossLog()), 3000);
  }
  return all;
}

// Names follow the Binkley-style outbound. With outbound /o and our zone 21, link 21:1/100 gives
// /o/00010064.flo, its point 5 gives /o/00010064.pnt/00000005.flo, and 3:1/100 gives
// /o.003/00010064.flo.
std::string FlowFile(const std::string& outbound, uint16_t ourZone,
                     const echomail::FidoAddress& link) {
  std::string folder = outbound;
  if (link.zone != ourZone) folder += "." + Hex(link.zone, 3);
  std::string netNode = Hex(link.net, 4) + Hex(link.node, 4);
  if (link.point != 0) return folder + "/" + netNode + ".pnt/" + Hex(link.point, 8) + ".flo";
  return folder + "/" + netNode + ".flo";
}

bool QueuePacket(const std::string& outbound, uint16_t ourZone, const echomail::FidoAddress& link,
                 const std::string& name, const std::string& bytes, const std::string& lineEnd) {
  std::string packet = outbound + "/" + name;
  // The packet is complete before the flow file names it, so a mailer never finds an entry for
  // half a packet.
  WriteWhole(packet, bytes);
  std::string flow = FlowFile(outbound, ourZone, link);
  std::filesystem::create_directories(std::filesystem::path(flow).parent_path());
  // Cuts off the four characters of ".flo"; the lock differs from the flow file in its ending
  // alone.
  std::string busy = flow.substr(0, flow.size() - 4) + ".bsy";
  // O_EXCL makes creating the lock fail when someone else holds it. The packet then stays in the
  // folder, but is not queued.
  int flag = open(busy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (flag < 0) return false;
  int fd = open(flow.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // The caret tells the mailer to delete the packet once it is sent. Appending keeps entries
  // queued earlier.
  std::string line = "^" + packet + lineEnd;
  bool written = fd >= 0 &&
                 write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                 fsync(fd) == 0;
  if (fd >= 0) close(fd);
  close(flag);
  // Removed after a failed write too, or the link would stay locked.
  unlink(busy.c_str());
  return written;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code a missing folder gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  // Directory order is not defined, so sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace testing_support
