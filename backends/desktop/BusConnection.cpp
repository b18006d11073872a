/*
 * Speaks the D-Bus wire protocol over a non-blocking unix socket. Open connects and queues the
 * authentication and a Hello but writes nothing itself: the bytes go out in Dispatch, once a poll
 * on what Prepare added finds the socket ready. Calls made before the bus accepts wait in
 * FPending, then move to FOut behind BEGIN. Incoming bytes gather in TBusInput, which cuts them
 * first into the answer line and then into messages, whose values TBusReader decodes. Failure
 * after Open shows as a closed socket, FFd at -1.
 */
#include "backends/desktop/BusConnection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace vcl {

namespace {

bool HostIsBigEndian() {
  // The number 1 keeps its set bit in the lowest byte, so a first byte of 0 in memory means the
  // highest byte comes first.
  const std::uint32_t One = 1;
  unsigned char First;
  std::memcpy(&First, &One, 1);
  return First == 0;
}

// The bus refuses longer messages.
constexpr std::size_t kMaxMessage = 128u << 20;
// Nor does it answer the authentication with longer lines.
constexpr std::size_t kMaxLine = 512;

// Values in the wire format, in the host's byte order, which the message declares.
class TBusWriter {
 public:
  // Holds one message from its first byte, since Align counts from the start of Data.
  std::string Data;
  // Rounds the size up to a multiple of To and fills with nuls: at size 13, Align(8) gives (13 +
  // 7) / 8 * 8 = 16.
  void Align(std::size_t To) { Data.resize((Data.size() + To - 1) / To * To, '\0'); }
  void Byte(std::uint8_t B) { Data.push_back(static_cast<char>(B)); }
  void U32(std::uint32_t V) {
    Align(4);
    char Bytes[4];
    std::memcpy(Bytes, &V, 4);
    Data.append(Bytes, 4);
  }
  // Overwrites four bytes already written, for lengths known only later; At must come from an
  // earlier U32.
  void PutU32(std::size_t At, std::uint32_t V) { std::memcpy(&Data[At], &V, 4); }
  void String(const std::string& S) {
    U32(static_cast<std::uint32_t>(S.size()));
    Data += S;
    Data.push_back('\0');
  }
  void Signature(const std::string& S) {
    // A signature's length is a single byte, unaligned, where a string's is an aligned U32.
    Byte(static_cast<std::uint8_t>(S.size()));
    Data += S;
    Data.push_back('\0');
  }
};

// A value of an address's entry, with its %xx escapes undone.
std::string Unescape(const std::string& Value) {
  std::string Out;
  for (std::size_t I = 0; I < Value.size(); ++I) {
    unsigned Code = 0;
    // Both digits must be there: "%2f" becomes "/", while a "%" too near the end, or before
    // something that is no hexadecimal number, is kept as it stands.
    if (Value[I] == '%' && I + 2 < Value.size() &&
        std::sscanf(Value.substr(I + 1, 2).c_str(), "%2x", &Code) == 1) {
      Out.push_back(static_cast<char>(Code));
      I += 2;
    } else {
      Out.push_back(Value[I]);
    }
  }
  return Out;
}

}  // namespace

// Splits the address at ";" into entries and each unix entry at "," into pairs, and fills Socket
// from the first usable path or abstract name. Escapes are undone after the splitting, so an
// escaped "," or ";" in a name does not cut it.
bool UnixSocketOf(const std::string& Address, sockaddr_un& Socket, socklen_t& Length) {
  std::size_t Start = 0;
  while (Start <= Address.size()) {
    const std::size_t End = std::min(Address.find(';', Start), Address.size());
    const std::string Entry = Address.substr(Start, End - Start);
    Start = End + 1;
    if (Entry.rfind("unix:", 0) != 0) continue;
    for (std::size_t At = 5; At < Entry.size();) {
      const std::size_t Next = std::min(Entry.find(',', At), Entry.size());
      const std::string Pair = Entry.substr(At, Next - At);
      At = Next + 1;
      const bool Path = Pair.rfind("path=", 0) == 0, Abstract = Pair.rfind("abstract=", 0) == 0;
      if (!Path && !Abstract) continue;
      const std::string Name = Unescape(Pair.substr(Pair.find('=') + 1));
      const std::size_t Offset = Abstract ? 1 : 0;  // the abstract namespace's leading nul
      // The extra 1 leaves room for a path's closing nul; a name that does not fit is passed over
      // and the search goes on.
      if (Name.empty() || Name.size() + Offset + 1 > sizeof Socket.sun_path) continue;
      Socket = {};
      Socket.sun_family = AF_UNIX;
      std::memcpy(Socket.sun_path + Offset, Name.data(), Name.size());
      // An abstract name is told apart by its exact length, so no closing nul is counted for it,
      // whereas a path's is. For "/run/user/1000/bus" that is the offset of sun_path + 18 + 1.
      Length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + Offset + Name.size() +
                                      (Abstract ? 0 : 1));
      return true;
    }
  }
  return false;
}

// Reading ------------------------------------------------------------------------------------

void TBusReader::Align(std::size_t To) {
  // Counts from the start of FData, so the data given must begin at a multiple of 8 in its
  // message, as a body and a whole header do.
  FAt = (FAt + To - 1) / To * To;
  if (FAt > FData.size()) FOk = false;
}

std::uint8_t TBusReader::Byte() {
  if (!FOk || FAt + 1 > FData.size()) return FOk = false, 0;
  return static_cast<std::uint8_t>(FData[FAt++]);
}

std::uint32_t TBusReader::U32() {
  Align(4);
  if (!FOk || FAt + 4 > FData.size()) return FOk = false, 0;
  std::uint32_t V;
  std::memcpy(&V, FData.data() + FAt, 4);
  FAt += 4;
  // Swaps the bytes only where the sender's order differs from the host's.
  return FBig != HostIsBigEndian() ? __builtin_bswap32(V) : V;
}

std::string TBusReader::String() {
  const std::uint32_t Size = U32();
  // The size comes from the sender, so it is checked together with the closing nul before anything
  // is copied.
  if (!FOk || FAt + Size + 1 > FData.size()) return FOk = false, std::string();
  std::string S = FData.substr(FAt, Size);
  FAt += Size + 1;
  return S;
}

std::string TBusReader::Signature() {
  const std::uint8_t Size = Byte();
  if (!FOk || FAt + Size + 1 > FData.size()) return FOk = false, std::string();
  std::string S = FData.substr(FAt, Size);
  FAt += Size + 1u;
  return S;
}

bool TBusReader::Skip(char Type) {
  switch (Type) {
    case 'y':
      Byte();
      return FOk;
    case 'n':
    case 'q':
      Align(2);
      FAt += 2;
      break;
    case 'b':
    case 'i':
    case 'u':
    case 'h':
      U32();
      return FOk;
    case 'x':
    case 't':
    case 'd':
      Align(8);
      FAt += 8;
      break;
    case 's':
    case 'o':
      String();
      return FOk;
    case 'g':
      Signature();
      return FOk;
    default:
      // Failing the reader here stops later reads from taking a container's bytes for other
      // values.
      return FOk = false;
  }
  // The fixed-size cases above move FAt without reading, so the end is checked here for them.
  if (FAt > FData.size()) FOk = false;
  return FOk;
}

// The connection ---------------------------------------------------------------------------

TBusConnection::TBusConnection(int Fd) : FFd(Fd) {}

TBusConnection::~TBusConnection() { Close(); }

// May be called again on a closed connection; the -1 is what Connected, Prepare and Dispatch test.
void TBusConnection::Close() {
  if (FFd >= 0) close(FFd);
  FFd = -1;
}

std::unique_ptr<TBusConnection> TBusConnection::Open(const std::string& Address) {
  sockaddr_un Socket;
  socklen_t Length = 0;
  if (!UnixSocketOf(Address, Socket, Length)) return nullptr;
  // SOCK_CLOEXEC keeps programs the process starts from inheriting the connection.
  const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (Fd < 0) return nullptr;
  // A unix socket connects at once or not at all (EAGAIN: the bus takes no more connections).
  if (connect(Fd, reinterpret_cast<sockaddr*>(&Socket), Length) != 0) {
    close(Fd);
    return nullptr;
  }
  std::unique_ptr<TBusConnection> Connection(new TBusConnection(Fd));
  // The credentials byte, then the user's id in hexadecimal digits of its decimal text.
  char Uid[32];
  // User 1000, for example, is sent as "31303030", the character codes of its four digits.
  std::snprintf(Uid, sizeof Uid, "%u", static_cast<unsigned>(getuid()));
  std::string Hex;
  for (const char* C = Uid; *C; ++C) {
    char Digits[3];
    std::snprintf(Digits, sizeof Digits, "%02x", static_cast<unsigned char>(*C));
    Hex += Digits;
  }
  Connection->FOut = std::string(1, '\0') + "AUTH EXTERNAL " + Hex + "\r\n";
  // Not yet authenticated, so this lands in FPending ahead of any later call and gets serial 1.
  Connection->FHello = Connection->Call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                        "org.freedesktop.DBus", "Hello");
  return Connection;
}

std::uint32_t TBusConnection::Call(const char* Destination, const char* Path, const char* Interface,
                                   const char* Method, const char* Argument, bool Reply) {
  // Counting starts at 1, which leaves 0 free to mean that no reply is awaited.
  const std::uint32_t Serial = ++FSerial;
  TBusWriter W;
  W.Byte(HostIsBigEndian() ? 'B' : 'l');
  W.Byte(1);              // a method call
  W.Byte(Reply ? 0 : 1);  // NO_REPLY_EXPECTED
  W.Byte(1);              // the protocol's version
  W.U32(0);               // the body's length, below
  W.U32(Serial);
  // The two lengths are written as 0 and patched once known: the body's at offset 4, the header
  // fields' at 12, with the fields starting at 16.
  const std::size_t FieldsLength = W.Data.size();
  W.U32(0);
  const std::size_t Fields = W.Data.size();
  auto Field = [&W](std::uint8_t Code, char Type, const std::string& Value) {
    // Each field starts at a multiple of 8. With the path "/org/freedesktop/DBus" the first one
    // runs from 16 to 46, so the next begins at 48.
    W.Align(8);
    W.Byte(Code);
    W.Signature(std::string(1, Type));
    if (Type == 'g')
      W.Signature(Value);
    else
      W.String(Value);
  };
  Field(1, 'o', Path);
  Field(2, 's', Interface);
  Field(3, 's', Method);
  Field(6, 's', Destination);
  // The body's signature must be declared whenever there is a body, or the receiver cannot tell
  // what it holds.
  if (Argument) Field(8, 'g', "s");
  // Measured before the padding that follows, which belongs to neither length.
  W.PutU32(FieldsLength, static_cast<std::uint32_t>(W.Data.size() - Fields));
  W.Align(8);
  const std::size_t Body = W.Data.size();
  if (Argument) W.String(Argument);
  W.PutU32(4, static_cast<std::uint32_t>(W.Data.size() - Body));
  (FAuthenticated ? FOut : FPending) += W.Data;
  return Reply ? Serial : 0;
}

void TBusConnection::Prepare(std::vector<pollfd>& Fds) const {
  if (FFd < 0) return;
  // POLLOUT is asked for only while something is queued; an idle socket is nearly always writable
  // and would wake the poll at once, over and over.
  Fds.push_back({FFd, static_cast<short>(POLLIN | (FOut.empty() ? 0 : POLLOUT)), 0});
}

std::vector<TBusMessage> TBusConnection::Dispatch(const pollfd& Fd) {
  // Returning early leaves no message behind, as each turn takes whatever is whole in the buffer.
  if (FFd < 0 || !Fd.revents) return {};
  if (Fd.revents & POLLOUT && !FOut.empty()) {
    // MSG_NOSIGNAL makes a bus that has hung up an error here, not a SIGPIPE that would end the
    // process. What a short send leaves over stays in FOut.
    const ssize_t Sent = send(FFd, FOut.data(), FOut.size(), MSG_NOSIGNAL);
    if (Sent > 0)
      FOut.erase(0, static_cast<std::size_t>(Sent));
    else if (errno != EAGAIN && errno != EINTR)
      Close();
  }
  bool Ended = false;
  if (FFd >= 0 && Fd.revents & (POLLIN | POLLHUP | POLLERR)) {
    char Buffer[4096];
    for (std::size_t Read = 0; Read < kReadPerTurn;) {
      const ssize_t Got = recv(FFd, Buffer, sizeof Buffer, 0);
      if (Got > 0) {
        FIn.Append(Buffer, static_cast<std::size_t>(Got));
        Read += static_cast<std::size_t>(Got);
        continue;
      }
      // Zero bytes mean the bus hung up; EAGAIN only means that there is nothing more for now.
      Ended = Got == 0 || (errno != EAGAIN && errno != EINTR);
      break;
    }
  }
  if (!FAuthenticated) {
    const TBusInput::TAnswer Answer = FIn.TakeAnswer();
    if (Answer == TBusInput::TAnswer::Refused) Close();
    if (Answer == TBusInput::TAnswer::Accepted) {
      FAuthenticated = true;
      // BEGIN ends the authentication, so the held messages must follow it and never precede it.
      FOut += "BEGIN\r\n" + FPending;
      FPending.clear();
    }
  }
  std::vector<TBusMessage> Messages = FAuthenticated ? TakeMessages() : std::vector<TBusMessage>();
  // Closed only after the messages are taken, since TakeMessages takes none from a closed socket
  // and the bus's last words would be lost.
  if (Ended) Close();
  return Messages;
}

std::vector<TBusMessage> TBusConnection::TakeMessages() {
  std::vector<TBusMessage> Messages;
  TBusMessage M;
  TBusInput::TTake Took;
  // Take resets M on each call, so it can be reused after the move.
  while (FFd >= 0 && (Took = FIn.Take(M)) == TBusInput::TTake::Whole)
    Messages.push_back(std::move(M));
  // Took is set only if the socket was open, hence that test first.
  if (FFd >= 0 && Took == TBusInput::TTake::Bad) Close();
  FIn.Compact();
  return Messages;
}

// The bus's input ------------------------------------------------------------------------

TBusInput::TAnswer TBusInput::TakeAnswer() {
  // A line longer than any bus sends is refused as soon as it is seen to be: its end, or so
  // much without one that the end (a CR, then an LF) cannot keep it within the length.
  const std::size_t End = FIn.find("\r\n", FAt);
  if (End == std::string::npos)
    return FIn.size() - FAt > kMaxLine + 1 ? TAnswer::Refused : TAnswer::Waiting;
  if (End - FAt > kMaxLine) return TAnswer::Refused;
  const bool Accepted = FIn.compare(FAt, 3, "OK ") == 0;
  // Moves past the line, so that messages arriving in the same read are taken from the right
  // place.
  FAt = End + 2;
  return Accepted ? TAnswer::Accepted : TAnswer::Refused;
}

TBusInput::TTake TBusInput::Take(TBusMessage& M) {
  // The fixed part is 16 bytes: byte order, type, flags, version, then the lengths and serial read
  // below.
  if (FIn.size() - FAt < 16) return TTake::Partial;
  M = TBusMessage();
  M.BigEndian = FIn[FAt] == 'B';
  if (FIn[FAt] != 'l' && !M.BigEndian) return TTake::Bad;
  // Its values are aligned from its start, which need not be aligned in the buffer.
  const std::string Start = FIn.substr(FAt, 16);
  // Starts at 4, past the four single bytes.
  TBusReader Fixed(Start, M.BigEndian, 4);
  const std::uint32_t BodyLength = Fixed.U32();
  Fixed.U32();  // the serial
  const std::uint32_t FieldsLength = Fixed.U32();
  // Offsets from the message's start, which its alignment counts from.
  const std::size_t HeaderEnd = 16 + std::size_t{FieldsLength};
  // The body starts at the next multiple of 8: with 109 bytes of fields the header ends at 125 and
  // the body starts at 128.
  const std::size_t BodyStart = (HeaderEnd + 7) / 8 * 8;
  // Checked before waiting for the rest, so that a huge claimed length is not buffered for.
  if (BodyStart + BodyLength > kMaxMessage) return TTake::Bad;
  if (FIn.size() - FAt < BodyStart + BodyLength) return TTake::Partial;
  M.Type = static_cast<std::uint8_t>(FIn[FAt + 1]);
  M.Body = FIn.substr(FAt + BodyStart, BodyLength);
  const std::string Header = FIn.substr(FAt, HeaderEnd);
  // Moves on before the fields are read, so the next message is found even if reading them stops
  // early.
  FAt += BodyStart + BodyLength;
  TBusReader Fields(Header, M.BigEndian, 16);
  while (Fields.Ok()) {
    Fields.Align(8);
    if (Fields.At() >= Header.size()) break;
    const std::uint8_t Code = Fields.Byte();
    const std::string Type = Fields.Signature();
    if (Type.size() != 1) break;
    if (Type[0] == 's' || Type[0] == 'o') {
      // The value is read even for a code not kept, to reach the next field.
      const std::string Value = Fields.String();
      if (Code == 2) M.Interface = Value;
      if (Code == 3) M.Member = Value;
      if (Code == 4) M.ErrorName = Value;
    } else if (Type[0] == 'u') {
      const std::uint32_t Value = Fields.U32();
      if (Code == 5) M.ReplySerial = Value;
    } else if (Type[0] == 'g') {
      const std::string Value = Fields.Signature();
      if (Code == 8) M.Signature = Value;
    } else if (!Fields.Skip(Type[0])) {
      break;
    }
  }
  return TTake::Whole;
}

// Erasing once for a whole batch spares shifting the remaining bytes after each message.
void TBusInput::Compact() {
  FIn.erase(0, FAt);
  FAt = 0;
}

}  // namespace vcl
