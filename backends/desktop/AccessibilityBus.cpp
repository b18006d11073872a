// The bus is found with a client of our own at the socket's level (TBusConnection), so that
// finding it loads no library and no call ever blocks. The D-Bus library, which the bridge
// brings, is called through the table below only once the bridge runs, on its connection.
#include "backends/desktop/AccessibilityBus.h"

#include <dbus/dbus.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/desktop/BusConnection.h"
#include "backends/desktop/RuntimeLibrary.h"

namespace vcl {

namespace {

// clang-format off
#define VELTRIX_DBUS_FUNCTIONS(F) \
  F(dbus_connection_add_filter) \
  F(dbus_connection_send) \
  F(dbus_message_is_method_call) \
  F(dbus_message_get_path) \
  F(dbus_message_new_method_return) \
  F(dbus_message_unref) \
  F(dbus_message_iter_init) \
  F(dbus_message_iter_get_arg_type) \
  F(dbus_message_iter_recurse) \
  F(dbus_message_iter_get_basic) \
  F(dbus_message_iter_next) \
  F(dbus_message_iter_init_append) \
  F(dbus_message_iter_open_container) \
  F(dbus_message_iter_close_container) \
  F(dbus_message_iter_append_basic)
// clang-format on

VELTRIX_LIBRARY_TABLE(TDBusLibrary, VELTRIX_DBUS_FUNCTIONS)
TDBusLibrary DBus;

bool LoadDBus() {
  static const bool Loaded = [] {
    void* Handle = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    return Handle && DBus.Load(Handle);
  }();
  return Loaded;
}

using TClock = std::chrono::steady_clock;
// How long a bus may take to answer before it is given up. Nothing waits for it meanwhile: the
// window goes on taking input; activating the bus's service on a busy machine can take a while.
constexpr auto kAnswerTime = std::chrono::seconds(3);

constexpr char kDBusName[] = "org.freedesktop.DBus";
constexpr char kDBusPath[] = "/org/freedesktop/DBus";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr char kBusName[] = "org.a11y.Bus";
constexpr char kBusPath[] = "/org/a11y/bus";
constexpr char kStatus[] = "org.a11y.Status";

// Whether a dictionary of org.a11y.Status's properties (a{sv}) turns accessibility on:
// IsEnabled or ScreenReaderEnabled true.
bool TurnsOn(TBusReader& R) {
  const std::uint32_t Length = R.U32();
  R.Align(8);
  const std::size_t End = R.At() + Length;
  while (R.Ok() && R.At() < End) {
    R.Align(8);
    const std::string Name = R.String();
    const std::string Type = R.Signature();
    if (Type != "b") {
      if (Type.size() != 1 || !R.Skip(Type[0])) return false;
      continue;
    }
    const bool On = R.U32() != 0;
    if (R.Ok() && On && (Name == "IsEnabled" || Name == "ScreenReaderEnabled")) return true;
  }
  return false;
}

// The string a message's body starts with; empty where it starts with none.
std::string FirstString(const TBusMessage& M, TBusReader& R) {
  return M.Signature.empty() || M.Signature[0] != 's' ? std::string() : R.String();
}

class TFinder final : public TAccessibilityBus {
 public:
  std::string Address() const override { return FStep == TStep::Answered ? FAddress : ""; }
  bool Over() const override { return FStep == TStep::Over; }
  void Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) override;
  void Dispatch(const pollfd* Fds) override;

  // Asks the session bus whether accessibility is on, and follows its changes.
  bool AskSession(const std::string& SessionAddress);
  // Says Hello to the accessibility bus, which must answer for it to be taken.
  bool Probe(const std::string& BusAddress);

 private:
  enum class TStep { StatusAsked, Watching, AddressAsked, Probing, Answered, Over };

  bool Waiting() const {
    return FStep == TStep::StatusAsked || FStep == TStep::AddressAsked || FStep == TStep::Probing;
  }
  void Await(TStep Step, std::uint32_t Serial) {
    FStep = Step;
    FAwaited = Serial;
    FDeadline = TClock::now() + kAnswerTime;
  }
  // Accessibility is on: the address is asked, and its changes are no longer of interest.
  void AskAddress() {
    FSession->Call(kDBusName, kDBusPath, kDBusName, "RemoveMatch", FMatch.c_str(), false);
    Await(TStep::AddressAsked, FSession->Call(kBusName, kBusPath, kBusName, "GetAddress"));
  }
  void FromSession(const TBusMessage& M);
  void Answered(const TBusMessage& M);
  void GiveUp();

  std::unique_ptr<TBusConnection> FSession, FBus;
  bool FSessionPolled = false, FBusPolled = false;
  TStep FStep = TStep::Over;
  std::uint32_t FAwaited = 0;
  TClock::time_point FDeadline;
  std::string FAddress;
  std::string FMatch;  // the session bus's rule for org.a11y.Status's changes, while followed
};

bool TFinder::AskSession(const std::string& SessionAddress) {
  FSession = TBusConnection::Open(SessionAddress);
  if (!FSession) return false;
  // The match first, so that no change after the question goes unheard.
  FMatch = std::string("type='signal',interface='") + kProperties +
           "',member='PropertiesChanged',path='" + kBusPath + "',arg0='" + kStatus + "'";
  FSession->Call(kDBusName, kDBusPath, kDBusName, "AddMatch", FMatch.c_str(), false);
  Await(TStep::StatusAsked, FSession->Call(kBusName, kBusPath, kProperties, "GetAll", kStatus));
  return true;
}

bool TFinder::Probe(const std::string& BusAddress) {
  FAddress = BusAddress;
  FBus = TBusConnection::Open(BusAddress);
  if (!FBus) return false;
  Await(TStep::Probing, FBus->Hello());
  return true;
}

void TFinder::FromSession(const TBusMessage& M) {
  TBusReader R(M);
  if (FStep == TStep::Watching && M.IsSignal(kProperties, "PropertiesChanged")) {
    if (M.Signature.rfind("sa{sv}", 0) == 0 && FirstString(M, R) == kStatus && TurnsOn(R))
      AskAddress();
    return;
  }
  if (!M.IsReplyTo(FAwaited)) return;
  // An error means no accessibility bus to be had here (no org.a11y.Bus, say): nothing to say.
  if (M.Type == 3) {
    FStep = TStep::Over;
  } else if (FStep == TStep::StatusAsked) {
    if (M.Signature == "a{sv}" && TurnsOn(R))
      AskAddress();
    else
      FStep = TStep::Watching;
  } else if (FStep == TStep::AddressAsked) {
    const std::string BusAddress = FirstString(M, R);
    if (BusAddress.empty() || !Probe(BusAddress)) FStep = TStep::Over;
  }
}

// An error to the Hello is a bus that will not have the launcher: the bridge would get the same.
void TFinder::Answered(const TBusMessage& M) {
  FStep = M.Type == 2 ? TStep::Answered : TStep::Over;
  if (M.Type != 2)
    std::fprintf(stderr,
                 "veltrix: the accessibility bus (%s) refused the connection (%s); screen "
                 "readers will not find the window\n",
                 FAddress.c_str(), M.ErrorName.empty() ? "no reason given" : M.ErrorName.c_str());
}

void TFinder::GiveUp() {
  if (FStep == TStep::Probing)
    std::fprintf(stderr,
                 "veltrix: the accessibility bus (%s) did not answer within %d s; screen "
                 "readers will not find the window\n",
                 FAddress.c_str(), static_cast<int>(kAnswerTime.count()));
  else
    std::fprintf(stderr,
                 "veltrix: the session bus did not answer within %d s about the "
                 "accessibility bus; screen readers will not find the window\n",
                 static_cast<int>(kAnswerTime.count()));
  FStep = TStep::Over;
}

void TFinder::Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) {
  // Only those given to the poll are read after it: one may open meanwhile.
  FSessionPolled = FSession && FSession->Connected();
  FBusPolled = FBus && FBus->Connected();
  if (FSessionPolled) FSession->Prepare(Fds);
  if (FBusPolled) FBus->Prepare(Fds);
  if (!Waiting()) return;
  const auto Left =
      std::chrono::duration_cast<std::chrono::milliseconds>(FDeadline - TClock::now()).count();
  const int Ms = static_cast<int>(std::max<long long>(0, Left) + 1);
  if (TimeoutMs < 0 || Ms < TimeoutMs) TimeoutMs = Ms;
}

void TFinder::Dispatch(const pollfd* Fds) {
  if (FSessionPolled) {
    for (const TBusMessage& M : FSession->Dispatch(*Fds)) FromSession(M);
    ++Fds;
  }
  if (FBusPolled)
    for (const TBusMessage& M : FBus->Dispatch(*Fds))
      if (FStep == TStep::Probing && M.IsReplyTo(FAwaited)) Answered(M);
  // A bus that hangs up has said all it will.
  if (FStep == TStep::Probing ? !FBus->Connected() : FSession && !FSession->Connected())
    FStep = TStep::Over;
  if (Waiting() && TClock::now() >= FDeadline) GiveUp();
  if (FStep == TStep::Answered || FStep == TStep::Over) {
    FSession.reset();
    FBus.reset();
  }
}

// The session bus as the environment names it, or the user's bus in the runtime folder. Never
// one started for the asking (D-Bus's autolaunch): without a session bus, nothing is asked.
std::string SessionBus() {
  const char* Address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (Address && *Address) return Address;
  const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!Runtime || !*Runtime) return {};
  const std::string Path = std::string(Runtime) + "/bus";
  struct stat Info;
  if (stat(Path.c_str(), &Info) != 0 || !S_ISSOCK(Info.st_mode)) return {};
  return "unix:path=" + Path;
}

// The string a message starts with, as the D-Bus library reads it; empty where there is none.
std::string FirstString(DBusMessage* M, DBusMessageIter* Iter) {
  const char* Text = nullptr;
  if (!DBus.dbus_message_iter_init(M, Iter) ||
      DBus.dbus_message_iter_get_arg_type(Iter) != DBUS_TYPE_STRING)
    return {};
  DBus.dbus_message_iter_get_basic(Iter, &Text);
  DBus.dbus_message_iter_next(Iter);
  return Text;
}

// The application's properties, as the bridge's connection answers them: one bridge a process.
struct TApplicationProperties {
  std::string ToolkitName, Version;
  dbus_int32_t Id = 0;  // the registry's number for the application, which it may set
};
TApplicationProperties Application;

void AppendEntry(DBusMessageIter* Dictionary, const char* Name, int Type, const void* Value) {
  const char Signature[] = {static_cast<char>(Type), 0};
  DBusMessageIter Entry, Variant;
  DBus.dbus_message_iter_open_container(Dictionary, DBUS_TYPE_DICT_ENTRY, nullptr, &Entry);
  DBus.dbus_message_iter_append_basic(&Entry, DBUS_TYPE_STRING, &Name);
  DBus.dbus_message_iter_open_container(&Entry, DBUS_TYPE_VARIANT, Signature, &Variant);
  DBus.dbus_message_iter_append_basic(&Variant, Type, Value);
  DBus.dbus_message_iter_close_container(&Entry, &Variant);
  DBus.dbus_message_iter_close_container(Dictionary, &Entry);
}

// Runs before the bridge's own handlers: answers GetAll of the application's interface, and
// notes the Id set, which the bridge stores as well.
DBusHandlerResult ApplicationFilter(DBusConnection* Connection, DBusMessage* M, void*) {
  const bool GetAll = DBus.dbus_message_is_method_call(M, kProperties, "GetAll");
  const bool Set = DBus.dbus_message_is_method_call(M, kProperties, "Set");
  const char* Path = DBus.dbus_message_get_path(M);
  DBusMessageIter Iter;
  if (!(GetAll || Set) || !Path || std::strcmp(Path, "/org/a11y/atspi/accessible/root") != 0 ||
      FirstString(M, &Iter) != "org.a11y.atspi.Application")
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  if (Set) {
    DBusMessageIter Value;
    if (DBus.dbus_message_iter_get_arg_type(&Iter) == DBUS_TYPE_STRING) {
      const char* Name = nullptr;
      DBus.dbus_message_iter_get_basic(&Iter, &Name);
      DBus.dbus_message_iter_next(&Iter);
      if (!std::strcmp(Name, "Id") &&
          DBus.dbus_message_iter_get_arg_type(&Iter) == DBUS_TYPE_VARIANT) {
        DBus.dbus_message_iter_recurse(&Iter, &Value);
        if (DBus.dbus_message_iter_get_arg_type(&Value) == DBUS_TYPE_INT32)
          DBus.dbus_message_iter_get_basic(&Value, &Application.Id);
      }
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }
  DBusMessage* Reply = DBus.dbus_message_new_method_return(M);
  if (!Reply) return DBUS_HANDLER_RESULT_NEED_MEMORY;
  DBusMessageIter Out, Dictionary;
  DBus.dbus_message_iter_init_append(Reply, &Out);
  DBus.dbus_message_iter_open_container(&Out, DBUS_TYPE_ARRAY, "{sv}", &Dictionary);
  const char* Toolkit = Application.ToolkitName.c_str();
  const char* Version = Application.Version.c_str();
  const char* AtspiVersion = "2.1";  // the version of the interfaces that the bridge offers
  AppendEntry(&Dictionary, "ToolkitName", DBUS_TYPE_STRING, &Toolkit);
  AppendEntry(&Dictionary, "Version", DBUS_TYPE_STRING, &Version);
  AppendEntry(&Dictionary, "AtspiVersion", DBUS_TYPE_STRING, &AtspiVersion);
  AppendEntry(&Dictionary, "Id", DBUS_TYPE_INT32, &Application.Id);
  DBus.dbus_message_iter_close_container(&Out, &Dictionary);
  DBus.dbus_connection_send(Connection, Reply, nullptr);
  DBus.dbus_message_unref(Reply);
  return DBUS_HANDLER_RESULT_HANDLED;
}

}  // namespace

void CompleteApplicationInterface(void* BridgeConnection, const std::string& ToolkitName,
                                  const std::string& Version) {
  if (!BridgeConnection || !LoadDBus()) return;
  Application.ToolkitName = ToolkitName;
  Application.Version = Version;
  DBus.dbus_connection_add_filter(static_cast<DBusConnection*>(BridgeConnection), ApplicationFilter,
                                  nullptr, nullptr);
}

std::unique_ptr<TAccessibilityBus> TAccessibilityBus::Find(
    const std::function<std::string()>& DisplayBus) {
  const char* Off = std::getenv("NO_AT_BRIDGE");
  if (Off && std::strcmp(Off, "1") == 0) return nullptr;
  const char* Named = std::getenv("AT_SPI_BUS_ADDRESS");
  const std::string Address = Named && *Named ? Named : DisplayBus ? DisplayBus() : std::string();
  return Find(Address, Address.empty() ? SessionBus() : std::string());
}

std::unique_ptr<TAccessibilityBus> TAccessibilityBus::Find(const std::string& Address,
                                                           const std::string& Session) {
  if (Address.empty() && Session.empty()) return nullptr;
  auto Finder = std::make_unique<TFinder>();
  if (!(Address.empty() ? Finder->AskSession(Session) : Finder->Probe(Address))) return nullptr;
  return Finder;
}

}  // namespace vcl
