// kvnet: a small network probe.
//
//   kvnet host SESSION [--port P] [--player NAME]
//   kvnet search HOST[:PORT]
//   kvnet join HOST[:PORT] SESSION [--player NAME]
//
// host and join send every line of standard input to all players, guaranteed,
// and print one line per event: "join ID NAME", "leave ID NAME", "host",
// "msg ID NAME: TEXT", "lost". After standard input ends they keep running
// until killed or until the session is lost.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "net/dxplay.h"
#include "net/enet_transport.h"
#include "platform/main_queue.h"

namespace {

using kv::MainThreadQueue;
using namespace kv::net;

constexpr const char* kGameGuid = "{4E3FBF94-F884-43AF-A2D4-03B79AB463EC}";

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: kvnet host SESSION [--port P] [--player NAME]\n"
               "       kvnet search HOST[:PORT]\n"
               "       kvnet join HOST[:PORT] SESSION [--player NAME]\n");
  return 2;
}

// Text from other machines is shown with control characters escaped, so that
// nobody can drive the terminal from afar.
std::string Printable(const char* data, size_t size) {
  while (size > 0 && data[size - 1] == 0) --size;  // padding of short lines
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void BindTcpIp(TDXPlay& play) {
  std::string name;
  const TGuidStringList& providers = play.Providers();
  for (int i = 0; i < providers.Count(); ++i)
    if (providers.Guids(i) == DPSPGUID_TCPIP) name = providers.Strings(i);
  play.SetProvider(name);
  play.SetGUID(kGameGuid);
  play.TCPIPSetting().Port = kDefaultPort;
  play.TCPIPSetting().Enabled = true;
}

int Search(const std::string& where) {
  TDXPlay play;
  BindTcpIp(play);
  play.TCPIPSetting().HostName = where;
  int32_t result = play.FindSessions();
  if (result != 0) {
    std::fprintf(stderr, "Search failed (result %d)\n", result);
    return 1;
  }
  const TGuidStringList& sessions = play.Sessions();
  for (int i = 0; i < sessions.Count(); ++i) Say(sessions.Strings(i));
  return 0;
}

int Play(bool host, const std::string& where, const std::string& session,
         const std::string& player) {
  MainThreadQueue& queue = MainThreadQueue::Instance();
  TDXPlay play;
  BindTcpIp(play);
  bool lost = false;
  play.OnAddPlayer = [&](TCustomDXPlay* sender, TDXPlayPlayer* p) {
    if (p != sender->LocalSessionPlayer()) Say("join " + std::to_string(p->ID) + " " + p->Name);
  };
  play.OnDeletePlayer = [](TCustomDXPlay*, TDXPlayPlayer* p) {
    Say("leave " + std::to_string(p->ID) + " " + p->Name);
  };
  play.OnMessage = [](TCustomDXPlay*, TDXPlayPlayer* from, const void* data, int32_t size) {
    Say("msg " + std::to_string(from->ID) + " " + from->Name + ": " +
        Printable(static_cast<const char*>(data), static_cast<size_t>(size)));
  };
  play.OnSessionLost = [&](TCustomDXPlay*) {
    Say("lost");
    lost = true;
  };
  if (host) {
    play.Open(true, session, player);
  } else {
    play.TCPIPSetting().HostName = where;
    play.FindSessions();
    play.Open(false, session, player);
    // The players already there arrived before us.
    for (int i = 0; i < play.Players().Count(); ++i) {
      TDXPlayPlayer* p = play.Players()[i];
      if (p->Remote) Say("join " + std::to_string(p->ID) + " " + p->Name);
    }
  }
  bool was_host = play.IsHost();
  if (host) Say("host");

  std::thread reader([&queue, &play] {
    std::string line;
    while (std::getline(std::cin, line)) {
      queue.Post([&play, line] {
        std::string text = line;
        if (text.size() < 4) text.resize(4, '\0');
        try {
          play.SendMessage(0, text.data(), true, static_cast<int32_t>(text.size()));
        } catch (const std::exception& e) {
          std::fprintf(stderr, "%s\n", e.what());
        }
      });
    }
  });
  reader.detach();  // a blocked read of standard input cannot be interrupted

  while (!g_stop && !lost) {
    queue.WaitForWork(100);
    queue.RunPending();
    if (play.IsHost() && !was_host) Say("host");
    was_host = play.IsHost();
  }
  play.Close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  if (argc < 3) return Usage();
  const std::string cmd = argv[1];
  std::vector<std::string> args;
  std::string player = "Player";
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--player" || a == "--port") && i + 1 < argc) {
      std::string v = argv[++i];
      if (a == "--player") {
        player = v;
      } else {
        std::string host;
        uint16_t port = 0;
        if (!SplitHostPort(":" + v, &host, &port)) return Usage();
        ::setenv("KELVANDOR_PORT", v.c_str(), 1);
      }
    } else {
      args.push_back(a);
    }
  }
  try {
    if (cmd == "search" && args.size() == 1) return Search(args[0]);
    if (cmd == "host" && args.size() == 1) return Play(true, "", args[0], player);
    if (cmd == "join" && args.size() == 2) return Play(false, args[0], args[1], player);
  } catch (const EAbort&) {
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return Usage();
}
