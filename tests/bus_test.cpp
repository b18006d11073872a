// The client of the desktop's buses: its reading of what a bus sends, and what it asks of the
// buses that tell it where the accessibility bus is. Each test plays the bus on a socket of its
// own, from this thread: a unix socket's connect is done once the listener has it queued.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "backends/desktop/AccessibilityBus.h"
#include "backends/desktop/BusConnection.h"

using namespace vcl;

namespace {

// A little-endian message as a bus sends it: header fields, then a body of the given signature.
struct TMessage {
  std::uint8_t Type = 4;
  std::uint32_t ReplySerial = 0;
  std::string Interface, Member, ErrorName, Signature, Body;

  static void Align(std::string& S, std::size_t To) { S.resize((S.size() + To - 1) / To * To); }
  static void U32(std::string& S, std::uint32_t V) {
    Align(S, 4);
    S.append(reinterpret_cast<const char*>(&V), 4);
  }
  static void String(std::string& S, const std::string& V) {
    U32(S, static_cast<std::uint32_t>(V.size()));
    S += V;
    S.push_back('\0');
  }
  static void PutSignature(std::string& S, const std::string& V) {
    S.push_back(static_cast<char>(V.size()));
    S += V;
    S.push_back('\0');
  }

  std::string Bytes() const {
    std::string Fields;
    auto Field = [&Fields](char Code, char Type) {
      Align(Fields, 8);
      Fields.push_back(Code);
      PutSignature(Fields, std::string(1, Type));
    };
    if (!Interface.empty()) Field(2, 's'), String(Fields, Interface);
    if (!Member.empty()) Field(3, 's'), String(Fields, Member);
    if (!ErrorName.empty()) Field(4, 's'), String(Fields, ErrorName);
    if (ReplySerial) Field(5, 'u'), U32(Fields, ReplySerial);
    if (!Signature.empty()) Field(8, 'g'), PutSignature(Fields, Signature);
    std::string M = {'l', static_cast<char>(Type), 0, 1};
    U32(M, static_cast<std::uint32_t>(Body.size()));
    U32(M, 1);
    U32(M, static_cast<std::uint32_t>(Fields.size()));
    M += Fields;
    Align(M, 8);
    return M + Body;
  }
};

std::string StringBody(const std::string& Value) {
  std::string Body;
  TMessage::String(Body, Value);
  return Body;
}

// A bus on a socket of the test's folder: it takes the one client that connects.
class TFakeBus {
 public:
  TFakeBus() {
    const char* Tmp = std::getenv("TMPDIR");
    FPath = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/veltrix-bus-test-XXXXXX";
    FPath = mkdtemp(FPath.data());
    FPath += "/bus";
    FListener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    std::strncpy(A.sun_path, FPath.c_str(), sizeof A.sun_path - 1);
    EXPECT_EQ(bind(FListener, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
    EXPECT_EQ(listen(FListener, 4), 0);
  }
  ~TFakeBus() {
    if (FPeer >= 0) close(FPeer);
    close(FListener);
    unlink(FPath.c_str());
    rmdir(FPath.substr(0, FPath.rfind('/')).c_str());
  }
  std::string Address() const { return "unix:path=" + FPath; }
  // A client is waiting to be taken.
  bool Knocked() const {
    pollfd Fd{FListener, POLLIN, 0};
    return poll(&Fd, 1, 0) == 1;
  }

  // Takes the client, and lets it write as much as the test sends without waiting.
  void Accept() {
    FPeer = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(FPeer, 0);
  }
  void Send(const std::string& Data) {
    ASSERT_EQ(send(FPeer, Data.data(), Data.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(Data.size()));
  }
  // As much of Data from At as the socket takes now; gives where the rest starts.
  std::size_t SendSome(const std::string& Data, std::size_t At) {
    const ssize_t Sent =
        send(FPeer, Data.data() + At, Data.size() - At, MSG_NOSIGNAL | MSG_DONTWAIT);
    return At + static_cast<std::size_t>(std::max<ssize_t>(Sent, 0));
  }
  // What the client has sent so far, once its authentication is over: its method calls.
  std::vector<TBusMessage> Calls() {
    char Buffer[4096];
    ssize_t Got;
    while ((Got = recv(FPeer, Buffer, sizeof Buffer, MSG_DONTWAIT)) > 0)
      FReceived.append(Buffer, static_cast<std::size_t>(Got));
    const std::size_t Begin = FReceived.find("BEGIN\r\n");
    std::vector<TBusMessage> Calls;
    if (Begin == std::string::npos) return Calls;
    TBusInput In;
    In.Append("OK 0\r\n", 6);
    In.TakeAnswer();
    In.Append(FReceived.data() + Begin + 7, FReceived.size() - Begin - 7);
    TBusMessage M;
    while (In.Take(M) == TBusInput::TTake::Whole) Calls.push_back(M);
    return Calls;
  }

 private:
  std::string FPath;
  int FListener = -1, FPeer = -1;
  std::string FReceived;
};

constexpr char kAccepted[] = "OK 0123456789abcdef0123456789abcdef\r\n";

// One turn of the window's loop for the bus finder: a poll of what it asks, then its dispatch.
void Turn(TAccessibilityBus& Bus) {
  std::vector<pollfd> Fds;
  int Timeout = 100;
  Bus.Prepare(Fds, Timeout);
  poll(Fds.data(), Fds.size(), Timeout);
  Bus.Dispatch(Fds.data());
}

}  // namespace

TEST(BusInput, TakesMessagesWholeHoweverTheyArriveAndRefusesWhatNoBusSends) {
  TMessage Reply;
  Reply.Type = 2;
  Reply.ReplySerial = 7;
  Reply.Signature = "s";
  Reply.Body = StringBody(":1.42");
  TMessage Signal;
  Signal.Interface = "org.freedesktop.DBus.Properties";
  Signal.Member = "PropertiesChanged";
  const std::string Stream = kAccepted + Reply.Bytes() + Signal.Bytes();
  for (std::size_t Chunk : {1u, 3u, 7u, 4096u}) {
    TBusInput In;
    std::vector<TBusMessage> Taken;
    bool Accepted = false;
    for (std::size_t At = 0; At < Stream.size(); At += Chunk) {
      In.Append(Stream.data() + At, std::min(Chunk, Stream.size() - At));
      if (!Accepted) Accepted = In.TakeAnswer() == TBusInput::TAnswer::Accepted;
      TBusMessage M;
      TBusInput::TTake Took = TBusInput::TTake::Partial;
      while (Accepted && (Took = In.Take(M)) == TBusInput::TTake::Whole) Taken.push_back(M);
      ASSERT_NE(Took, TBusInput::TTake::Bad);
      In.Compact();
    }
    ASSERT_EQ(Taken.size(), 2u) << Chunk;
    EXPECT_TRUE(Taken[0].IsReplyTo(7));
    TBusReader R(Taken[0]);
    EXPECT_EQ(R.String(), ":1.42");
    EXPECT_TRUE(Taken[1].IsSignal("org.freedesktop.DBus.Properties", "PropertiesChanged"));
  }

  struct TCase {
    const char* What;
    std::string Input;
  };
  std::string Huge = Signal.Bytes();
  const std::uint32_t Length = 200u << 20;
  std::memcpy(&Huge[4], &Length, 4);
  const TCase Bad[] = {{"no byte order", "x" + Signal.Bytes().substr(1)},
                       {"beyond the limit", Huge}};
  for (const TCase& C : Bad) {
    TBusInput In;
    In.Append(kAccepted, std::strlen(kAccepted));
    ASSERT_EQ(In.TakeAnswer(), TBusInput::TAnswer::Accepted);
    In.Append(C.Input.data(), C.Input.size());
    TBusMessage M;
    EXPECT_EQ(In.Take(M), TBusInput::TTake::Bad) << C.What;
  }
  TBusInput Refused;
  Refused.Append("REJECTED EXTERNAL\r\n", 19);
  EXPECT_EQ(Refused.TakeAnswer(), TBusInput::TAnswer::Refused);
}

// A bus that floods its client with small signals keeps the window's input waiting no longer
// than a turn's share of them: the rest comes on the following turns, none lost.
TEST(BusConnection, ReadsABoundedShareOfAFloodEachTurn) {
  TFakeBus Bus;
  auto Connection = TBusConnection::Open(Bus.Address());
  ASSERT_TRUE(Connection);
  Bus.Accept();
  const TMessage Small;  // 16 bytes: no header fields, no body
  ASSERT_EQ(Small.Bytes().size(), 16u);
  const int Sent = 40000;
  std::string Flood = kAccepted;
  for (int I = 0; I < Sent; ++I) Flood += Small.Bytes();
  std::size_t Taken = 0, At = 0;
  int Turns = 0;
  while (Taken < static_cast<std::size_t>(Sent) && Turns < 1000) {
    // The socket as full as it takes, more than a turn's share.
    At = Bus.SendSome(Flood, At);
    std::vector<pollfd> Fds;
    Connection->Prepare(Fds);
    ASSERT_EQ(Fds.size(), 1u);
    poll(Fds.data(), 1, 1000);
    const std::size_t Got = Connection->Dispatch(Fds[0]).size();
    EXPECT_LE(Got * 16, TBusConnection::kReadPerTurn) << "turn " << Turns;
    Taken += Got;
    ++Turns;
  }
  EXPECT_EQ(Taken, static_cast<std::size_t>(Sent));
  EXPECT_GT(Turns, 2);
  EXPECT_TRUE(Connection->Connected());
}

// The accessibility bus is taken only when it welcomes the launcher: an error to its Hello is a
// bus that refuses it, and the bridge would meet the same.
TEST(AccessibilityBus, IsTakenOnlyWhenItsHelloIsAnswered) {
  for (const std::uint8_t Type : {2, 3}) {
    TFakeBus Bus;
    auto Finder = TAccessibilityBus::Find(Bus.Address(), "");
    ASSERT_TRUE(Finder);
    Bus.Accept();
    Bus.Send(kAccepted);
    Turn(*Finder);
    Turn(*Finder);
    const std::vector<TBusMessage> Calls = Bus.Calls();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Member, "Hello");
    TMessage Answer;
    Answer.Type = Type;
    Answer.ReplySerial = 1;
    if (Type == 2)
      Answer.Signature = "s", Answer.Body = StringBody(":1.7");
    else
      Answer.ErrorName = "org.freedesktop.DBus.Error.AccessDenied";
    Bus.Send(Answer.Bytes());
    testing::internal::CaptureStderr();
    for (int I = 0; I < 5 && Finder->Address().empty() && !Finder->Over(); ++I) Turn(*Finder);
    const std::string Said = testing::internal::GetCapturedStderr();
    if (Type == 2) {
      EXPECT_EQ(Finder->Address(), Bus.Address());
      EXPECT_EQ(Said, "");
    } else {
      EXPECT_TRUE(Finder->Over());
      EXPECT_EQ(Finder->Address(), "");
      EXPECT_NE(Said.find("refused the connection (org.freedesktop.DBus.Error.AccessDenied)"),
                std::string::npos)
          << Said;
    }
  }
}

// The bus is looked for where the platform's library looks: the address the environment names,
// the one the display names (asked only then; a display may name none), the session bus's.
// NO_AT_BRIDGE=1 looks nowhere.
TEST(AccessibilityBus, IsLookedForInTheEnvironmentThenOnTheDisplayThenOnTheSessionBus) {
  enum TWhere { Nowhere, FromEnvironment, FromDisplay, FromSession };
  struct TCase {
    const char* What;
    bool Off, Named, DisplayNames, HasDisplay;
    TWhere Expected;
  };
  const TCase Cases[] = {
      {"named by the environment", false, true, true, true, FromEnvironment},
      {"named by the display", false, false, true, true, FromDisplay},
      {"named by neither", false, false, false, true, FromSession},
      {"no display to ask", false, false, false, false, FromSession},
      {"screen readers off", true, true, true, true, Nowhere},
  };
  for (const TCase& C : Cases) {
    TFakeBus Named, Shown, Session;
    setenv("DBUS_SESSION_BUS_ADDRESS", Session.Address().c_str(), 1);
    if (C.Named)
      setenv("AT_SPI_BUS_ADDRESS", Named.Address().c_str(), 1);
    else
      unsetenv("AT_SPI_BUS_ADDRESS");
    if (C.Off)
      setenv("NO_AT_BRIDGE", "1", 1);
    else
      unsetenv("NO_AT_BRIDGE");
    bool DisplayAsked = false;
    std::function<std::string()> DisplayBus;
    if (C.HasDisplay)
      DisplayBus = [&] {
        DisplayAsked = true;
        return C.DisplayNames ? Shown.Address() : std::string();
      };
    auto Finder = TAccessibilityBus::Find(DisplayBus);
    EXPECT_EQ(Finder != nullptr, C.Expected != Nowhere) << C.What;
    EXPECT_EQ(DisplayAsked, C.HasDisplay && !C.Named && !C.Off) << C.What;
    EXPECT_EQ(Named.Knocked(), C.Expected == FromEnvironment) << C.What;
    EXPECT_EQ(Shown.Knocked(), C.Expected == FromDisplay) << C.What;
    EXPECT_EQ(Session.Knocked(), C.Expected == FromSession) << C.What;
  }
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  unsetenv("AT_SPI_BUS_ADDRESS");
  unsetenv("NO_AT_BRIDGE");
}

// The session bus's signals are followed while they may turn accessibility on; once it is on,
// the rule that asked for them goes, so that the bus sends no more of them.
TEST(AccessibilityBus, DropsItsRuleForTheStatusOnceAccessibilityIsOn) {
  TFakeBus Bus;
  auto Finder = TAccessibilityBus::Find("", Bus.Address());
  ASSERT_TRUE(Finder);
  Bus.Accept();
  Bus.Send(kAccepted);
  Turn(*Finder);
  Turn(*Finder);
  std::vector<TBusMessage> Calls = Bus.Calls();
  ASSERT_EQ(Calls.size(), 3u);
  EXPECT_EQ(Calls[1].Member, "AddMatch");
  ASSERT_EQ(Calls[2].Member, "GetAll");
  // {"IsEnabled": <true>}
  std::string Properties;
  TMessage::String(Properties, "IsEnabled");
  TMessage::PutSignature(Properties, "b");
  TMessage::U32(Properties, 1);
  TMessage StatusReply;
  StatusReply.Type = 2;
  StatusReply.ReplySerial = 3;
  StatusReply.Signature = "a{sv}";
  TMessage::U32(StatusReply.Body, static_cast<std::uint32_t>(Properties.size()));
  TMessage::Align(StatusReply.Body, 8);
  StatusReply.Body += Properties;
  Bus.Send(StatusReply.Bytes());
  Turn(*Finder);
  Turn(*Finder);
  Calls = Bus.Calls();
  ASSERT_EQ(Calls.size(), 5u);
  EXPECT_EQ(Calls[3].Member, "RemoveMatch");
  TBusReader Added(Calls[1]), Removed(Calls[3]);
  EXPECT_EQ(Removed.String(), Added.String());
  EXPECT_EQ(Calls[4].Member, "GetAddress");
}
