// Boards of an FTN network on one machine for end-to-end tests: each has a
// folder of its own (the door folder, the BSO outbound, the inbound, a
// folder for unprotected sessions, its logs) and its own real binkd
// listening on a loopback port chosen at run time. A board's binkd runs
// `exec` for every packet it receives: the board's toss command, started
// in its door folder, its output appended to `toss.log` beside the door
// folder. Every binkd and every session it forked is killed with the
// network.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/echomail/fido_address.h"
#include "tests/support/running_program.h"

namespace testing_support {

inline constexpr char kBinkd[] = "/usr/sbin/binkd";

// A board the mailer holds sessions with.
struct FtnLink {
  echomail::FidoAddress address;
  std::string sessionPassword;  // binkd's password of the link; "-": none
  // Where binkd leaves what this link sends (binkd's ibox); empty: the
  // board's inbound.
  std::string ibox;
  // Where binkd calls it; empty: the link's board in the network, "-":
  // never (it calls us, as a point calls its node).
  std::string host;
};

struct FtnBoardSetup {
  std::string name;  // its folder in the network's root
  echomail::FidoAddress address;
  std::vector<FtnLink> links;
  // The shell command binkd's exec runs in the door folder for each
  // received packet (binkd's *F, the packet's path, may appear in it).
  std::string tossCommand;
};

class FtnBoard {
 public:
  FtnBoard(const std::string& root, FtnBoardSetup setup);

  const FtnBoardSetup& setup() const { return setup_; }
  const echomail::FidoAddress& address() const { return setup_.address; }
  const std::string& folder() const { return folder_; }
  std::string door() const { return folder_ + "/door"; }
  std::string outbound() const { return folder_ + "/outb"; }
  std::string inbound() const { return folder_ + "/in"; }
  std::string config() const { return folder_ + "/binkd.cfg"; }
  std::string log() const { return folder_ + "/binkd.log"; }
  std::string tossLog() const { return folder_ + "/toss.log"; }
  int port() const { return port_; }

 private:
  friend class FtnNetwork;
  std::string folder_;
  FtnBoardSetup setup_;
  int port_ = 0;
  int portHolder_ = -1;  // the socket that keeps the port ours until binkd starts
  std::unique_ptr<RunningProgram> server_;
};

class FtnNetwork {
 public:
  explicit FtnNetwork(std::string root);
  ~FtnNetwork();  // kills every binkd and its sessions
  FtnNetwork(const FtnNetwork&) = delete;
  FtnNetwork& operator=(const FtnNetwork&) = delete;

  // A board: its folders made and a free loopback port chosen.
  FtnBoard& Add(FtnBoardSetup setup);
  // Writes each board's binkd.cfg (its links' node lines name their
  // ports) and starts its binkd as a server, waiting until each listens.
  // False, with `why`, when one does not.
  bool Start(std::string* why);

  // `board` polls `link` (`binkd -p -P link`: a client that calls, sends
  // and receives, runs its exec, and quits when its queue is empty). Waits
  // until it has quit and every server's sessions, their exec included,
  // have ended. False, with `why`, when that takes longer than `ms`.
  bool Poll(const FtnBoard& board, const echomail::FidoAddress& link, std::string* why,
            int ms = 20000);
  // `board` calls every link it has mail for (`binkd -p`), and waits as
  // Poll does.
  bool Deliver(const FtnBoard& board, std::string* why, int ms = 20000);

  // Every board's binkd log and toss log, for a failure's message.
  std::string Logs() const;

 private:
  bool RunClient(const FtnBoard& board, std::vector<std::string> args, std::string* why, int ms);
  bool ServersIdle() const;
  void WriteConfig(const FtnBoard& board) const;

  std::string root_;
  std::vector<std::unique_ptr<FtnBoard>> boards_;
};

// The BSO flow file of `link` in the outbound of a system in `ourZone`:
// <outbound>/<net><node>.flo in lower case hex; a point's in
// <net><node>.pnt/0000<point>.flo; another zone's outbound is
// <outbound>.<zone 3 hex>.
std::string FlowFile(const std::string& outbound, uint16_t ourZone,
                     const echomail::FidoAddress& link);
// Puts a packet into the outbound for `link` as the door's flush does: the
// file `<outbound>/<name>` written whole, then the line `^<its path>` and
// `lineEnd` appended to the link's flow file while the link's busy flag
// (the flow file's name with .bsy) is held. False when the flag is held by
// another.
bool QueuePacket(const std::string& outbound, uint16_t ourZone, const echomail::FidoAddress& link,
                 const std::string& name, const std::string& bytes,
                 const std::string& lineEnd = "\r\n");

// The names of the regular files in `folder`, sorted; none when it is
// missing.
std::vector<std::string> FilesIn(const std::string& folder);
std::string ReadWhole(const std::string& path);
void WriteWhole(const std::string& path, const std::string& bytes);

}  // namespace testing_support
