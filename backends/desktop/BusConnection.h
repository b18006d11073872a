// A connection to a D-Bus bus at the socket's level, just enough to ask a few questions and
// hear a few signals: the EXTERNAL authentication, method calls with at most one string
// argument, and messages read whole. It never blocks: the socket is non-blocking and read and
// written only when the window's poll finds it ready. So finding the accessibility bus needs
// no D-Bus library, and a bus that hangs costs nothing but the wait for its answer.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

// A message as read: its type (1 method call, 2 reply, 3 error, 4 signal), the header fields a
// client needs and its body, which TBusReader reads.
struct TBusMessage {
  std::uint8_t Type = 0;
  std::uint32_t ReplySerial = 0;
  std::string Interface, Member, ErrorName, Signature, Body;
  bool BigEndian = false;

  bool IsReplyTo(std::uint32_t Serial) const {
    return Serial && (Type == 2 || Type == 3) && ReplySerial == Serial;
  }
  bool IsSignal(const char* Of, const char* Name) const {
    return Type == 4 && Interface == Of && Member == Name;
  }
};

// Reads a message's body value by value, each aligned as the wire format wants; once a read
// goes past the end, every read after it fails.
class TBusReader {
 public:
  explicit TBusReader(const TBusMessage& M) : FData(M.Body), FBig(M.BigEndian) {}
  TBusReader(const std::string& Data, bool BigEndian, std::size_t At)
      : FData(Data), FBig(BigEndian), FAt(At) {}
  bool Ok() const { return FOk; }
  std::uint32_t U32();
  std::uint8_t Byte();
  std::string String();     // s or o
  std::string Signature();  // g
  // Skips a value of a basic type; false for a container, which it cannot skip.
  bool Skip(char Type);
  void Align(std::size_t To);
  std::size_t At() const { return FAt; }

 private:
  const std::string& FData;
  bool FBig;
  std::size_t FAt = 0;
  bool FOk = true;
};

// The socket address of the first entry of a bus address ("unix:path=...,guid=...;...") that
// names a unix socket by path or in the abstract namespace; false where none does.
bool UnixSocketOf(const std::string& Address, sockaddr_un& Socket, socklen_t& Length);

// What a bus sends a client, as it comes in: the authentication's answer, then messages. Taken
// from a read position and dropped once a turn, so that many small messages cost what they are
// and not what is buffered behind them.
class TBusInput {
 public:
  enum class TAnswer { Waiting, Accepted, Refused };
  enum class TTake { Whole, Partial, Bad };

  void Append(const char* Data, std::size_t Size) { FIn.append(Data, Size); }
  // The bus's answer to the authentication: a line, OK and its id, or a refusal.
  TAnswer TakeAnswer();
  // The next whole message; Partial until all of it is in, Bad for what no bus sends.
  TTake Take(TBusMessage& M);
  // Lets go of what has been taken.
  void Compact();

 private:
  std::string FIn;
  std::size_t FAt = 0;
};

class TBusConnection {
 public:
  // Connects to the first unix socket the address names (path= or abstract=) and says Hello,
  // which a bus answers first; null where it names none or the socket cannot be reached.
  static std::unique_ptr<TBusConnection> Open(const std::string& Address);
  ~TBusConnection();

  std::uint32_t Hello() const { return FHello; }
  bool Connected() const { return FFd >= 0; }

  // Queues a method call with an optional string argument; gives its serial, which its reply
  // names, or 0 for a call that wants no reply.
  std::uint32_t Call(const char* Destination, const char* Path, const char* Interface,
                     const char* Method, const char* Argument = nullptr, bool Reply = true);

  void Prepare(std::vector<pollfd>& Fds) const;
  // Reads and writes what the poll found ready (Fd, as Prepare added it); gives the messages
  // read whole. It reads at most kReadPerTurn bytes a call, so that a bus that floods the
  // socket keeps the window's input waiting no longer than that takes: the rest is read on the
  // loop's next turns, after the window's events.
  std::vector<TBusMessage> Dispatch(const pollfd& Fd);
  static constexpr std::size_t kReadPerTurn = 64u << 10;

 private:
  explicit TBusConnection(int Fd);
  void Close();
  std::vector<TBusMessage> TakeMessages();

  int FFd;
  bool FAuthenticated = false;
  std::string FOut;      // what is yet to be written: the authentication, then messages
  std::string FPending;  // the messages, until the bus has accepted the authentication
  TBusInput FIn;
  std::uint32_t FSerial = 0;
  std::uint32_t FHello = 0;
};

}  // namespace vcl
