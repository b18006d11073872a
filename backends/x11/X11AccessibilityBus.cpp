// The D-Bus library is loaded with dlopen and called through the table below, so that the
// program links none of it and runs where it is not installed; its header gives the types. The
// connections are private ones, never the library's shared session bus, and they are read and
// written only when the window's poll finds their sockets ready: no call here ever blocks.
#include "backends/x11/X11AccessibilityBus.h"

#include <X11/Xatom.h>
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backends/x11/X11Library.h"

namespace vcl {

namespace {

// clang-format off
#define VELTRIX_DBUS_FUNCTIONS(F) \
  F(dbus_error_init) \
  F(dbus_error_free) \
  F(dbus_connection_open_private) \
  F(dbus_connection_close) \
  F(dbus_connection_unref) \
  F(dbus_connection_set_watch_functions) \
  F(dbus_connection_get_is_connected) \
  F(dbus_connection_send) \
  F(dbus_connection_pop_message) \
  F(dbus_watch_get_unix_fd) \
  F(dbus_watch_get_flags) \
  F(dbus_watch_get_enabled) \
  F(dbus_watch_handle) \
  F(dbus_message_new_method_call) \
  F(dbus_message_append_args) \
  F(dbus_message_set_no_reply) \
  F(dbus_message_unref) \
  F(dbus_message_get_type) \
  F(dbus_message_get_reply_serial) \
  F(dbus_message_is_signal) \
  F(dbus_message_iter_init) \
  F(dbus_message_iter_get_arg_type) \
  F(dbus_message_iter_recurse) \
  F(dbus_message_iter_get_basic) \
  F(dbus_message_iter_next) \
  F(dbus_connection_add_filter) \
  F(dbus_message_is_method_call) \
  F(dbus_message_get_path) \
  F(dbus_message_new_method_return) \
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

// A private connection, driven by the window's poll through the library's watches.
class TConnection {
 public:
  // Opens it and says Hello, which a bus answers first; null if it cannot be opened.
  static std::unique_ptr<TConnection> Open(const std::string& Address) {
    DBusError Error;
    DBus.dbus_error_init(&Error);
    DBusConnection* C = DBus.dbus_connection_open_private(Address.c_str(), &Error);
    DBus.dbus_error_free(&Error);
    if (!C) return nullptr;
    std::unique_ptr<TConnection> Connection(new TConnection(C));
    Connection->FHello = Connection->Call(kDBusName, kDBusPath, kDBusName, "Hello");
    return Connection;
  }
  ~TConnection() {
    DBus.dbus_connection_close(FConnection);
    DBus.dbus_connection_unref(FConnection);
  }

  dbus_uint32_t Hello() const { return FHello; }
  bool Connected() const { return DBus.dbus_connection_get_is_connected(FConnection); }

  // Sends a method call with an optional string argument; gives its serial, which its reply
  // names. A call that wants no reply gives 0.
  dbus_uint32_t Call(const char* Destination, const char* Path, const char* Interface,
                     const char* Method, const char* Argument = nullptr, bool Reply = true) {
    DBusMessage* M = DBus.dbus_message_new_method_call(Destination, Path, Interface, Method);
    if (!M) return 0;
    if (Argument) DBus.dbus_message_append_args(M, DBUS_TYPE_STRING, &Argument, DBUS_TYPE_INVALID);
    if (!Reply) DBus.dbus_message_set_no_reply(M, TRUE);
    dbus_uint32_t Serial = 0;
    DBus.dbus_connection_send(FConnection, M, &Serial);
    DBus.dbus_message_unref(M);
    return Reply ? Serial : 0;
  }

  void Prepare(std::vector<pollfd>& Fds) {
    FPolled.clear();
    for (DBusWatch* W : FWatches) {
      if (!DBus.dbus_watch_get_enabled(W)) continue;
      const unsigned Flags = DBus.dbus_watch_get_flags(W);
      const short Events = static_cast<short>((Flags & DBUS_WATCH_READABLE ? POLLIN : 0) |
                                              (Flags & DBUS_WATCH_WRITABLE ? POLLOUT : 0));
      Fds.push_back({DBus.dbus_watch_get_unix_fd(W), Events, 0});
      FPolled.push_back(W);
    }
  }
  size_t Polled() const { return FPolled.size(); }

  // Reads and writes what the poll found ready, then hands each message that came to Take.
  template <typename TTake>
  void Dispatch(const pollfd* Fds, TTake Take) {
    for (size_t I = 0; I < FPolled.size(); ++I) {
      const short R = Fds[I].revents;
      // Handling one watch can remove another.
      if (!R || std::find(FWatches.begin(), FWatches.end(), FPolled[I]) == FWatches.end()) continue;
      const unsigned Flags =
          (R & POLLIN ? DBUS_WATCH_READABLE : 0) | (R & POLLOUT ? DBUS_WATCH_WRITABLE : 0) |
          (R & POLLERR ? DBUS_WATCH_ERROR : 0) | (R & POLLHUP ? DBUS_WATCH_HANGUP : 0);
      DBus.dbus_watch_handle(FPolled[I], Flags);
    }
    FPolled.clear();
    while (DBusMessage* M = DBus.dbus_connection_pop_message(FConnection)) {
      Take(M);
      DBus.dbus_message_unref(M);
    }
  }

 private:
  explicit TConnection(DBusConnection* C) : FConnection(C) {
    DBus.dbus_connection_set_watch_functions(C, AddWatch, RemoveWatch, Toggled, this, nullptr);
  }
  static dbus_bool_t AddWatch(DBusWatch* W, void* Self) {
    static_cast<TConnection*>(Self)->FWatches.push_back(W);
    return TRUE;
  }
  static void RemoveWatch(DBusWatch* W, void* Self) {
    auto& Watches = static_cast<TConnection*>(Self)->FWatches;
    Watches.erase(std::remove(Watches.begin(), Watches.end(), W), Watches.end());
  }
  static void Toggled(DBusWatch*, void*) {}  // Prepare asks each watch whether it is enabled

  DBusConnection* FConnection;
  dbus_uint32_t FHello = 0;
  std::vector<DBusWatch*> FWatches;
  std::vector<DBusWatch*> FPolled;  // the watches Prepare gave the poll, in order
};

bool IsReplyTo(DBusMessage* M, dbus_uint32_t Serial) {
  const int Type = DBus.dbus_message_get_type(M);
  return Serial && (Type == DBUS_MESSAGE_TYPE_METHOD_RETURN || Type == DBUS_MESSAGE_TYPE_ERROR) &&
         DBus.dbus_message_get_reply_serial(M) == Serial;
}

// Whether a dictionary of org.a11y.Status's properties turns accessibility on: IsEnabled or
// ScreenReaderEnabled true.
bool TurnsOn(DBusMessageIter* Dictionary) {
  if (DBus.dbus_message_iter_get_arg_type(Dictionary) != DBUS_TYPE_ARRAY) return false;
  DBusMessageIter Entries;
  DBus.dbus_message_iter_recurse(Dictionary, &Entries);
  for (; DBus.dbus_message_iter_get_arg_type(&Entries) == DBUS_TYPE_DICT_ENTRY;
       DBus.dbus_message_iter_next(&Entries)) {
    DBusMessageIter Entry, Value;
    const char* Name = nullptr;
    dbus_bool_t On = FALSE;
    DBus.dbus_message_iter_recurse(&Entries, &Entry);
    if (DBus.dbus_message_iter_get_arg_type(&Entry) != DBUS_TYPE_STRING) continue;
    DBus.dbus_message_iter_get_basic(&Entry, &Name);
    DBus.dbus_message_iter_next(&Entry);
    if (DBus.dbus_message_iter_get_arg_type(&Entry) != DBUS_TYPE_VARIANT) continue;
    DBus.dbus_message_iter_recurse(&Entry, &Value);
    if (DBus.dbus_message_iter_get_arg_type(&Value) != DBUS_TYPE_BOOLEAN) continue;
    DBus.dbus_message_iter_get_basic(&Value, &On);
    if (On && (!std::strcmp(Name, "IsEnabled") || !std::strcmp(Name, "ScreenReaderEnabled")))
      return true;
  }
  return false;
}

// The string a message starts with; empty where it starts with none.
std::string FirstString(DBusMessage* M, DBusMessageIter* Iter) {
  const char* Text = nullptr;
  if (!DBus.dbus_message_iter_init(M, Iter) ||
      DBus.dbus_message_iter_get_arg_type(Iter) != DBUS_TYPE_STRING)
    return {};
  DBus.dbus_message_iter_get_basic(Iter, &Text);
  DBus.dbus_message_iter_next(Iter);
  return Text;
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
  void Await(TStep Step, dbus_uint32_t Serial) {
    FStep = Step;
    FAwaited = Serial;
    FDeadline = TClock::now() + kAnswerTime;
  }
  void AskAddress() {
    Await(TStep::AddressAsked, FSession->Call(kBusName, kBusPath, kBusName, "GetAddress"));
  }
  void FromSession(DBusMessage* M);
  void GiveUp();

  std::unique_ptr<TConnection> FSession, FBus;
  TStep FStep = TStep::Over;
  dbus_uint32_t FAwaited = 0;
  TClock::time_point FDeadline;
  std::string FAddress;
};

bool TFinder::AskSession(const std::string& SessionAddress) {
  FSession = TConnection::Open(SessionAddress);
  if (!FSession) return false;
  // The match first, so that no change after the question goes unheard.
  const std::string Match = std::string("type='signal',interface='") + kProperties +
                            "',member='PropertiesChanged',path='" + kBusPath + "',arg0='" +
                            kStatus + "'";
  FSession->Call(kDBusName, kDBusPath, kDBusName, "AddMatch", Match.c_str(), false);
  Await(TStep::StatusAsked, FSession->Call(kBusName, kBusPath, kProperties, "GetAll", kStatus));
  return true;
}

bool TFinder::Probe(const std::string& BusAddress) {
  FAddress = BusAddress;
  FBus = TConnection::Open(BusAddress);
  if (!FBus) return false;
  Await(TStep::Probing, FBus->Hello());
  return true;
}

void TFinder::FromSession(DBusMessage* M) {
  DBusMessageIter Iter;
  if (FStep == TStep::Watching &&
      DBus.dbus_message_is_signal(M, kProperties, "PropertiesChanged")) {
    if (FirstString(M, &Iter) == kStatus && TurnsOn(&Iter)) AskAddress();
    return;
  }
  if (!IsReplyTo(M, FAwaited)) return;
  // An error means no accessibility bus to be had here (no org.a11y.Bus, say): nothing to say.
  if (DBus.dbus_message_get_type(M) == DBUS_MESSAGE_TYPE_ERROR) {
    FStep = TStep::Over;
  } else if (FStep == TStep::StatusAsked) {
    const bool On = DBus.dbus_message_iter_init(M, &Iter) && TurnsOn(&Iter);
    if (On)
      AskAddress();
    else
      FStep = TStep::Watching;
  } else if (FStep == TStep::AddressAsked) {
    const std::string BusAddress = FirstString(M, &Iter);
    if (BusAddress.empty() || !Probe(BusAddress)) FStep = TStep::Over;
  }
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
  if (FSession) FSession->Prepare(Fds);
  if (FBus) FBus->Prepare(Fds);
  if (!Waiting()) return;
  const auto Left =
      std::chrono::duration_cast<std::chrono::milliseconds>(FDeadline - TClock::now()).count();
  const int Ms = static_cast<int>(std::max<long long>(0, Left) + 1);
  if (TimeoutMs < 0 || Ms < TimeoutMs) TimeoutMs = Ms;
}

void TFinder::Dispatch(const pollfd* Fds) {
  if (FSession) {
    const size_t Count = FSession->Polled();
    FSession->Dispatch(Fds, [this](DBusMessage* M) { FromSession(M); });
    Fds += Count;
  }
  if (FBus)
    FBus->Dispatch(Fds, [this](DBusMessage* M) {
      if (FStep == TStep::Probing && IsReplyTo(M, FAwaited)) FStep = TStep::Answered;
    });
  // A bus that hangs up has said all it will.
  if (FStep == TStep::Probing ? !FBus->Connected() : FSession && !FSession->Connected())
    FStep = TStep::Over;
  if (Waiting() && TClock::now() >= FDeadline) GiveUp();
  if (FStep == TStep::Answered || FStep == TStep::Over) {
    FSession.reset();
    FBus.reset();
  }
}

// The bus named by the root window's property that the bus launcher sets on the display.
std::string RootWindowBus(Display* Dpy) {
  const Atom Property = XInternAtom(Dpy, "AT_SPI_BUS", True);
  if (Property == None) return {};
  Atom Type = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  const int Result = XGetWindowProperty(Dpy, DefaultRootWindow(Dpy), Property, 0, 1024, False,
                                        XA_STRING, &Type, &Format, &Count, &After, &Data);
  std::string Address;
  if (Result == Success && Type == XA_STRING && Format == 8 && Data)
    Address.assign(reinterpret_cast<const char*>(Data), Count);
  if (Data) XFree(Data);
  return Address;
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

std::unique_ptr<TAccessibilityBus> TAccessibilityBus::Find(Display* Dpy) {
  const char* Off = std::getenv("NO_AT_BRIDGE");
  if (Off && std::strcmp(Off, "1") == 0) return nullptr;
  const char* Named = std::getenv("AT_SPI_BUS_ADDRESS");
  std::string Address = Named && *Named ? Named : RootWindowBus(Dpy);
  const std::string Session = Address.empty() ? SessionBus() : std::string();
  if (Address.empty() && Session.empty()) return nullptr;
  if (!LoadDBus()) return nullptr;
  auto Finder = std::make_unique<TFinder>();
  if (!(Address.empty() ? Finder->AskSession(Session) : Finder->Probe(Address))) return nullptr;
  return Finder;
}

}  // namespace vcl
