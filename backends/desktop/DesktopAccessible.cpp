// The accessible tree as ATK objects, which the ATK bridge puts on the accessibility bus: an
// application holding one frame (the window) holding the push buttons. The bridge is loaded with
// dlopen and every GLib, GObject and ATK function is called through the table below, so the
// program links none of them; the headers give only the types.
#include "backends/desktop/DesktopAccessible.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <atspi/atspi.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "backends/desktop/AccessibilityBus.h"
#include "backends/desktop/RuntimeLibrary.h"

namespace vcl {

namespace {

// The functions taken from the bridge and the libraries it brings.
// clang-format off
#define VELTRIX_ATK_FUNCTIONS(F) \
  F(g_main_context_default) \
  F(g_main_context_acquire) \
  F(g_main_context_prepare) \
  F(g_main_context_query) \
  F(g_main_context_check) \
  F(g_main_context_dispatch) \
  F(g_type_register_static) \
  F(g_type_add_interface_static) \
  F(g_type_class_ref) \
  F(g_type_from_name) \
  F(g_object_new) \
  F(g_object_ref) \
  F(g_object_unref) \
  F(g_signal_emit_by_name) \
  F(g_signal_lookup) \
  F(g_signal_add_emission_hook) \
  F(g_signal_remove_emission_hook) \
  F(atk_object_get_type) \
  F(atk_component_get_type) \
  F(atk_action_get_type) \
  F(atk_window_get_type) \
  F(atk_util_get_type) \
  F(atk_state_set_new) \
  F(atk_state_set_add_state) \
  F(atk_object_notify_state_change) \
  F(atk_bridge_adaptor_init) \
  F(atspi_get_a11y_bus)
// clang-format on

VELTRIX_LIBRARY_TABLE(TAtkLibrary, VELTRIX_ATK_FUNCTIONS)

// The bridge, its libraries and ATK's utility class are one per process, as are the object types.
TAtkLibrary Atk;
AtkObject* Root = nullptr;  // what the utility class gives the bridge as the application

class TAtkBridge;
struct TAtkWindow;

// Which object of its window a node is: the window itself, or the child of that index.
constexpr int kWindow = -1;

// One ATK object: the application (no window), a window or a window's child. GObject allocates
// and zeroes it; its owner sets the fields. The texts it gave out last stay with it, valid
// until it is asked again.
struct TAtkNode {
  AtkObject Object;
  TAtkBridge* Owner;
  TAtkWindow* Window;
  int Index;
  std::string* Name;
  std::string* Description;
};

// A window of the application on the bus: the launcher's frame, or the message box open over
// it. Its objects are the window, then its children by index.
struct TAtkWindow {
  TAccessibleTree* Tree = nullptr;
  std::vector<TAtkNode*> Nodes;
  std::vector<std::unique_ptr<std::string>> Texts;  // the nodes' names and descriptions
  std::vector<TAccessibleStates> Announced;  // the children's states as the bus last heard them
  bool Active = false;                       // the box's activation as the bus last heard it

  bool IsChild(int Index) const { return Tree && Index >= 0 && Index < Tree->ChildCount(); }
  AtkObject* Object() const { return &Nodes[0]->Object; }
};

TAtkNode& NodeOf(void* Object) { return *static_cast<TAtkNode*>(Object); }

// The states a child of the tree shows on the bus. There is no AT-SPI state for the pointer being
// over an object, so Hot stays the core's.
struct TAtkStates {
  AtkStateType State;
  bool TAccessibleStates::*Flag;
};
constexpr TAtkStates kStates[] = {{ATK_STATE_FOCUSABLE, &TAccessibleStates::Focusable},
                                  {ATK_STATE_FOCUSED, &TAccessibleStates::Focused},
                                  {ATK_STATE_PRESSED, &TAccessibleStates::Pressed}};

// The bridge's library connects to the bus with calls that wait for its answers, 25 s each
// where it gives none, so it connects on a thread of its own while the window goes on; the
// thread tells through the pipe that it is done. Shared, as a thread that waits on a hung bus
// may outlive the bridge.
struct TConnecting {
  int Pipe[2] = {-1, -1};
  std::atomic<DBusConnection*> Bus{nullptr};  // null: the library could not connect
  ~TConnecting() {
    for (int Fd : Pipe)
      if (Fd >= 0) close(Fd);
  }
};

// The bridge starts once the accessibility bus is found and has answered, and the library has
// connected to it; until then, the window's changes are only noted.
class TAtkBridge final : public TDesktopAccessible {
 public:
  TAtkBridge(std::unique_ptr<TAccessibilityBus> Bus, TAccessibleTree& Tree, bool Active,
             std::function<TWindowPlace()> Place, std::function<bool()> Modal)
      : FBus(std::move(Bus)), FPlace(std::move(Place)), FModal(std::move(Modal)), FActive(Active) {
    FMain.Tree = &Tree;
  }
  ~TAtkBridge() override {
    // The bridge keeps its objects to the end of the process; they outlive their owner empty.
    for (const TAtkWindow* W : {&FMain, &FBox})
      for (TAtkNode* Node : W->Nodes) Node->Owner = nullptr;
    if (FApplication) {
      FApplication->Owner = nullptr;
      Root = nullptr;
    }
  }

  void TreeGone() override { FMain.Tree = nullptr; }
  void WindowActive(bool Active) override;
  void Changed(int Child, TAccessibleChange Change) override;
  void BoxChanged(TAccessibleBox* Box) override;
  void Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) override;
  void Dispatch(const pollfd* Fds) override;

  // What the objects ask of their owner.
  const char* Name(const TAtkNode& Node);
  const char* Description(const TAtkNode& Node);
  int ChildCount(const TAtkNode& Node) const;
  AtkObject* RefChild(const TAtkNode& Node, int Child);
  int IndexInParent(const TAtkNode& Node) const;
  AtkStateSet* StateSet(const TAtkNode& Node) const;
  TRect Extents(const TAtkNode& Node, AtkCoordType Coordinates) const;
  AtkObject* RefAt(const TAtkNode& Node, int X, int Y, AtkCoordType Coordinates);
  bool Press(const TAtkNode& Node);

 private:
  void Connect(const std::string& Address);
  void Start();
  TAtkNode* NewNode(TAtkWindow* Window, GType Type, int Index, AtkRole Role, AtkObject* Parent);
  // Makes the window's objects and notes its children's states as the bus hears them now.
  void AddWindow(TAtkWindow& W, AtkRole Role);
  TAtkNode* Child(TAtkWindow& W, int Index);
  // The windows the application lists, in order: the frame, then the box.
  std::vector<TAtkWindow*> Listed();
  TWindowPlace Place(const TAtkWindow& W) const;
  void OpenBox(TAccessibleBox& Box);
  void CloseBox();
  void AnnounceStates(TAtkWindow& W);
  void AnnounceActive(TAtkWindow& W, bool Active);
  void AnnounceModal();

  std::unique_ptr<TAccessibilityBus> FBus;   // until the bridge starts
  std::shared_ptr<TConnecting> FConnecting;  // while the library connects
  bool FAddressSet = false;                  // AT_SPI_BUS_ADDRESS was set for the library
  std::function<TWindowPlace()> FPlace;
  std::function<bool()> FModal;
  TAtkNode* FApplication = nullptr;
  TAtkWindow FMain;                    // the launcher's window
  TAtkWindow FBox;                     // the open message box, while there is one
  TAccessibleBox* FBoxView = nullptr;  // the same
  TAccessibleBox* FOpenBox = nullptr;  // the box the window has open, on the bus or not yet
  std::vector<std::unique_ptr<std::string>> FTexts;  // the application's name and description
  GMainContext* FContext = nullptr;                  // set once the bridge runs
  std::vector<GPollFD> FPollFds;
  gint FMaxPriority = 0;
  bool FActive = false;             // the window has the keyboard's focus
  bool FAnnounceWhenHeard = false;  // the window's activation, once a screen reader listens
  bool FAnnouncedModal = false;     // the buttons were announced insensitive
};

// The object types -----------------------------------------------------------------------

const gchar* NodeName(AtkObject* Object) {
  TAtkNode& N = NodeOf(Object);
  return N.Owner ? N.Owner->Name(N) : "";
}
const gchar* NodeDescription(AtkObject* Object) {
  TAtkNode& N = NodeOf(Object);
  return N.Owner ? N.Owner->Description(N) : nullptr;
}
gint NodeChildCount(AtkObject* Object) {
  TAtkNode& N = NodeOf(Object);
  return N.Owner ? N.Owner->ChildCount(N) : 0;
}
AtkObject* NodeRefChild(AtkObject* Object, gint Child) {
  TAtkNode& N = NodeOf(Object);
  return N.Owner ? N.Owner->RefChild(N, Child) : nullptr;
}
gint NodeIndexInParent(AtkObject* Object) {
  TAtkNode& N = NodeOf(Object);
  return N.Owner ? N.Owner->IndexInParent(N) : -1;
}
AtkStateSet* NodeStateSet(AtkObject* Object) {
  TAtkNode& N = NodeOf(Object);
  return N.Owner ? N.Owner->StateSet(N) : Atk.atk_state_set_new();
}

void InitNodeClass(gpointer Class, gpointer) {
  auto* C = static_cast<AtkObjectClass*>(Class);
  C->get_name = NodeName;
  C->get_description = NodeDescription;
  C->get_n_children = NodeChildCount;
  C->ref_child = NodeRefChild;
  C->get_index_in_parent = NodeIndexInParent;
  C->ref_state_set = NodeStateSet;
}

void GetExtents(AtkComponent* Component, gint* X, gint* Y, gint* Width, gint* Height,
                AtkCoordType Coordinates) {
  TAtkNode& N = NodeOf(Component);
  const TRect R = N.Owner ? N.Owner->Extents(N, Coordinates) : TRect{};
  *X = R.Left;
  *Y = R.Top;
  *Width = R.Width();
  *Height = R.Height();
}
AtkObject* RefAccessibleAtPoint(AtkComponent* Component, gint X, gint Y, AtkCoordType Coordinates) {
  TAtkNode& N = NodeOf(Component);
  return N.Owner ? N.Owner->RefAt(N, X, Y, Coordinates) : nullptr;
}

void InitComponent(gpointer Interface, gpointer) {
  auto* I = static_cast<AtkComponentIface*>(Interface);
  I->get_extents = GetExtents;
  I->ref_accessible_at_point = RefAccessibleAtPoint;
}

constexpr char kClick[] = "click";

gboolean DoAction(AtkAction* Action, gint I) {
  TAtkNode& N = NodeOf(Action);
  return I == 0 && N.Owner && N.Owner->Press(N);
}
gint ActionCount(AtkAction*) { return 1; }
const gchar* ActionName(AtkAction*, gint I) { return I == 0 ? kClick : nullptr; }
const gchar* ActionNothing(AtkAction*, gint) { return nullptr; }

void InitAction(gpointer Interface, gpointer) {
  auto* I = static_cast<AtkActionIface*>(Interface);
  I->do_action = DoAction;
  I->get_n_actions = ActionCount;
  I->get_name = ActionName;
  I->get_localized_name = ActionName;
  I->get_description = ActionNothing;
  I->get_keybinding = ActionNothing;
}

GType RegisterType(GType Parent, const char* Name, GClassInitFunc ClassInit) {
  GTypeInfo Info{};
  Info.class_size = sizeof(AtkObjectClass);
  Info.class_init = ClassInit;
  Info.instance_size = sizeof(TAtkNode);
  return Atk.g_type_register_static(Parent, Name, &Info, GTypeFlags(0));
}

// The application (a plain object), the windows (with a place) and the buttons (with a place
// and an action).
struct TNodeTypes {
  GType Application, Frame, Button;
};

const TNodeTypes& NodeTypes() {
  static const TNodeTypes Types = [] {
    TNodeTypes T;
    T.Application = RegisterType(Atk.atk_object_get_type(), "VeltrixAccessible", InitNodeClass);
    const GInterfaceInfo Component{InitComponent, nullptr, nullptr};
    const GInterfaceInfo Window{nullptr, nullptr, nullptr};  // signals only
    const GInterfaceInfo Action{InitAction, nullptr, nullptr};
    T.Frame = RegisterType(T.Application, "VeltrixAccessibleWindow", nullptr);
    Atk.g_type_add_interface_static(T.Frame, Atk.atk_component_get_type(), &Component);
    Atk.g_type_add_interface_static(T.Frame, Atk.atk_window_get_type(), &Window);
    T.Button = RegisterType(T.Application, "VeltrixAccessibleButton", nullptr);
    Atk.g_type_add_interface_static(T.Button, Atk.atk_component_get_type(), &Component);
    Atk.g_type_add_interface_static(T.Button, Atk.atk_action_get_type(), &Action);
    return T;
  }();
  return Types;
}

// ATK's utility class: the root, and the bridge's event listeners as emission hooks on the ATK
// signals they name ("Gtk:AtkObject:state-change": type AtkObject, signal state-change).

struct TListener {
  guint Signal;
  gulong Hook;
};
std::vector<TListener> Listeners;  // by listener id - 1

guint AddGlobalEventListener(GSignalEmissionHook Listener, const gchar* EventType) {
  const std::string Event = EventType;
  const size_t First = Event.find(':');
  const size_t Second = Event.find(':', First + 1);
  if (First == std::string::npos || Second == std::string::npos) return 0;
  const GType Type = Atk.g_type_from_name(Event.substr(First + 1, Second - First - 1).c_str());
  if (!Type) return 0;
  const guint Signal = Atk.g_signal_lookup(Event.c_str() + Second + 1, Type);
  if (!Signal) return 0;
  Listeners.push_back(
      {Signal, Atk.g_signal_add_emission_hook(Signal, 0, Listener, nullptr, nullptr)});
  return static_cast<guint>(Listeners.size());
}

void RemoveGlobalEventListener(guint Id) {
  if (Id == 0 || Id > Listeners.size() || !Listeners[Id - 1].Hook) return;
  Atk.g_signal_remove_emission_hook(Listeners[Id - 1].Signal, Listeners[Id - 1].Hook);
  Listeners[Id - 1].Hook = 0;
}

// Keys are not offered to screen readers before the window sees them.
guint AddKeyEventListener(AtkKeySnoopFunc, gpointer) { return 0; }
void RemoveKeyEventListener(guint) {}
AtkObject* GetRoot() { return Root; }
const gchar* ToolkitName() { return "Veltrix"; }
const gchar* ToolkitVersion() { return "1.0"; }

void InstallUtility() {
  auto* Util = static_cast<AtkUtilClass*>(Atk.g_type_class_ref(Atk.atk_util_get_type()));
  Util->add_global_event_listener = AddGlobalEventListener;
  Util->remove_global_event_listener = RemoveGlobalEventListener;
  Util->add_key_event_listener = AddKeyEventListener;
  Util->remove_key_event_listener = RemoveKeyEventListener;
  Util->get_root = GetRoot;
  Util->get_toolkit_name = ToolkitName;
  Util->get_toolkit_version = ToolkitVersion;
}

// The bridge -------------------------------------------------------------------------------

TAtkNode* TAtkBridge::NewNode(TAtkWindow* Window, GType Type, int Index, AtkRole Role,
                              AtkObject* Parent) {
  auto* Node = static_cast<TAtkNode*>(Atk.g_object_new(Type, nullptr));
  Node->Owner = this;
  Node->Window = Window;
  Node->Index = Index;
  auto& Texts = Window ? Window->Texts : FTexts;
  for (std::string** Text : {&Node->Name, &Node->Description})
    *Text = Texts.emplace_back(std::make_unique<std::string>()).get();
  // Set as fields: the parent outlives its children, so they need no reference to it.
  Node->Object.role = Role;
  Node->Object.accessible_parent = Parent;
  if (Window) Window->Nodes.push_back(Node);
  return Node;
}

void TAtkBridge::AddWindow(TAtkWindow& W, AtkRole Role) {
  NewNode(&W, NodeTypes().Frame, kWindow, Role, &FApplication->Object);
  W.Announced.clear();
  for (int I = 0; I < W.Tree->ChildCount(); ++I) {
    Child(W, I);
    W.Announced.push_back(W.Tree->States(I));
  }
}

// Loads the bridge and has its library connect to the bus at Address, which it takes from the
// environment: it connects there, without asking the session bus or the display again.
void TAtkBridge::Connect(const std::string& Address) {
  // Kept loaded to the end: the bridge cannot be unloaded once it has run.
  static void* const Library = dlopen("libatk-bridge-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
  if (!FMain.Tree || !Library || (!Atk.atk_bridge_adaptor_init && !Atk.Load(Library))) return;
  auto Connecting = std::make_shared<TConnecting>();
  if (pipe2(Connecting->Pipe, O_CLOEXEC) != 0) return;
  const char* Named = std::getenv("AT_SPI_BUS_ADDRESS");
  FAddressSet = !Named || Address != Named;
  // Set before the thread starts and unset once the bridge has started, so that no other
  // thread changes the environment while the library reads it.
  if (FAddressSet) setenv("AT_SPI_BUS_ADDRESS", Address.c_str(), 1);
  std::thread([Connecting] {
    Connecting->Bus = Atk.atspi_get_a11y_bus();
    const char Done = 0;
    while (write(Connecting->Pipe[1], &Done, 1) < 0 && errno == EINTR) {
    }
  }).detach();
  FConnecting = std::move(Connecting);
}

// Puts the tree on the bus the library has connected to; the bridge takes that connection.
void TAtkBridge::Start() {
  NodeTypes();
  InstallUtility();
  FApplication = NewNode(nullptr, NodeTypes().Application, kWindow, ATK_ROLE_APPLICATION, nullptr);
  AddWindow(FMain, ATK_ROLE_FRAME);
  // A box opened before the bus answered is there from the start.
  if (FOpenBox) OpenBox(*FOpenBox);
  Root = &FApplication->Object;
  FContext = Atk.g_main_context_default();
  Atk.g_main_context_acquire(FContext);
  const bool Started = Atk.atk_bridge_adaptor_init(nullptr, nullptr) == 0;
  if (!Started) {
    FContext = nullptr;
    return;
  }
  CompleteApplicationInterface(Atk.atspi_get_a11y_bus(), ToolkitName(), ToolkitVersion());
  FAnnounceWhenHeard = true;
}

TAtkNode* TAtkBridge::Child(TAtkWindow& W, int Index) {
  while (static_cast<int>(W.Nodes.size()) < Index + 2)
    NewNode(&W, NodeTypes().Button, static_cast<int>(W.Nodes.size()) - 1, ATK_ROLE_PUSH_BUTTON,
            W.Object());
  return W.Nodes[static_cast<size_t>(Index) + 1];
}

std::vector<TAtkWindow*> TAtkBridge::Listed() {
  std::vector<TAtkWindow*> Windows;
  for (TAtkWindow* W : {&FMain, &FBox})
    if (W->Tree) Windows.push_back(W);
  return Windows;
}

const char* TAtkBridge::Name(const TAtkNode& Node) {
  std::string& Text = *Node.Name;
  const TAtkWindow* W = Node.Window;
  if (!W) {
    Text = FMain.Tree ? FMain.Tree->Name() : "";
    for (char& C : Text) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  } else if (Node.Index == kWindow) {
    Text = W->Tree ? W->Tree->Name() : "";
  } else {
    Text = W->IsChild(Node.Index) ? W->Tree->Child(Node.Index).Name : "";
  }
  return Text.c_str();
}

// The box's text is its description; a button's, its hint.
const char* TAtkBridge::Description(const TAtkNode& Node) {
  std::string& Text = *Node.Description;
  const TAtkWindow* W = Node.Window;
  if (W == &FBox && Node.Index == kWindow && FBoxView)
    Text = FBoxView->Text();
  else if (W && W->IsChild(Node.Index))
    Text = W->Tree->Child(Node.Index).Description;
  else
    return nullptr;
  return Text.c_str();
}

int TAtkBridge::ChildCount(const TAtkNode& Node) const {
  const TAtkWindow* W = Node.Window;
  if (!W) return (FMain.Tree ? 1 : 0) + (FBox.Tree ? 1 : 0);
  return Node.Index == kWindow && W->Tree ? W->Tree->ChildCount() : 0;
}

AtkObject* TAtkBridge::RefChild(const TAtkNode& Node, int Child) {
  AtkObject* Found = nullptr;
  if (!Node.Window) {
    const std::vector<TAtkWindow*> Windows = Listed();
    if (Child >= 0 && Child < static_cast<int>(Windows.size()))
      Found = Windows[static_cast<size_t>(Child)]->Object();
  } else if (Node.Index == kWindow && Node.Window->IsChild(Child)) {
    Found = &this->Child(*Node.Window, Child)->Object;
  }
  return Found ? static_cast<AtkObject*>((Atk.g_object_ref)(Found)) : nullptr;
}

int TAtkBridge::IndexInParent(const TAtkNode& Node) const {
  if (!Node.Window) return -1;
  if (Node.Index != kWindow) return Node.Index;
  return Node.Window == &FBox && FMain.Tree ? 1 : 0;
}

AtkStateSet* TAtkBridge::StateSet(const TAtkNode& Node) const {
  AtkStateSet* Set = Atk.atk_state_set_new();
  const TAtkWindow* W = Node.Window;
  if (!W || !W->Tree) return Set;
  const bool IsBox = W == &FBox;
  for (AtkStateType S : {ATK_STATE_VISIBLE, ATK_STATE_SHOWING}) Atk.atk_state_set_add_state(Set, S);
  // While a modal box is open the launcher's buttons take no action, as a disabled window's do.
  if (Node.Index == kWindow || IsBox || !FModal())
    for (AtkStateType S : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE})
      Atk.atk_state_set_add_state(Set, S);
  if (Node.Index == kWindow && (IsBox ? FBoxView->Active() : FActive))
    Atk.atk_state_set_add_state(Set, ATK_STATE_ACTIVE);
  if (!W->IsChild(Node.Index)) return Set;
  const TAccessibleStates States = W->Tree->States(Node.Index);
  for (const TAtkStates& S : kStates)
    if (States.*S.Flag) Atk.atk_state_set_add_state(Set, S.State);
  return Set;
}

// The window's client area as it is now.
TWindowPlace TAtkBridge::Place(const TAtkWindow& W) const {
  return &W == &FBox ? FBoxView->Place() : FPlace();
}

// A child's place is its bounds in the client area, which is the window's inside and the
// window's place; on the screen, from where the window is now, where the window system tells.
TRect TAtkBridge::Extents(const TAtkNode& Node, AtkCoordType Coordinates) const {
  const TAtkWindow* W = Node.Window;
  if (!W || !W->Tree) return {};
  const TWindowPlace Area = Place(*W);
  TRect R;
  if (Node.Index == kWindow) {
    R = {0, 0, Area.ClientSize.Width, Area.ClientSize.Height};
  } else if (W->IsChild(Node.Index)) {
    R = W->Tree->Child(Node.Index).Bounds;
  }
  if (Coordinates == ATK_XY_SCREEN && Area.ScreenOrigin) {
    const TPoint O = *Area.ScreenOrigin;
    R = {R.Left + O.X, R.Top + O.Y, R.Right + O.X, R.Bottom + O.Y};
  }
  return R;
}

AtkObject* TAtkBridge::RefAt(const TAtkNode& Node, int X, int Y, AtkCoordType Coordinates) {
  TAtkWindow* W = Node.Window;
  if (!W || !W->Tree || Node.Index != kWindow) return nullptr;
  if (Coordinates == ATK_XY_SCREEN) {
    const TPoint O = Place(*W).ScreenOrigin.value_or(TPoint{});
    X -= O.X;
    Y -= O.Y;
  }
  for (int I = 0; I < W->Tree->ChildCount(); ++I)
    if (W->Tree->Child(I).Bounds.Contains({X, Y}))
      return static_cast<AtkObject*>((Atk.g_object_ref)(&Child(*W, I)->Object));
  return nullptr;
}

// The launcher's press runs once the bridge's call has returned, from the launcher's own loop.
// While a modal box is open there is none: it would run when the box closes, long after it was
// asked. The box's own buttons answer it.
bool TAtkBridge::Press(const TAtkNode& Node) {
  TAtkWindow* W = Node.Window;
  if (!W || !W->IsChild(Node.Index) || (W == &FMain && FModal())) return false;
  W->Tree->DoDefaultAction(Node.Index);
  return true;
}

// Each state that differs from what the bus last heard is announced, for every child: a focus
// move changes two.
void TAtkBridge::AnnounceStates(TAtkWindow& W) {
  if (!W.Tree || !FContext) return;
  auto Announce = [this, &W](int I, const TAccessibleStates& Was, const TAccessibleStates& Now) {
    for (const TAtkStates& S : kStates)
      if (Now.*S.Flag != Was.*S.Flag)
        Atk.atk_object_notify_state_change(&Child(W, I)->Object, S.State, Now.*S.Flag);
  };
  AnnounceChangedStates(*W.Tree, W.Announced, Announce);
}

void TAtkBridge::Changed(int, TAccessibleChange) { AnnounceStates(FMain); }

void TAtkBridge::WindowActive(bool Active) {
  if (Active == FActive) return;
  FActive = Active;
  if (!FContext) return;
  // A modal box takes the focus as it opens and gives it back once it is closed.
  AnnounceModal();
  AnnounceActive(FMain, Active);
}

void TAtkBridge::AnnounceModal() {
  const bool Modal = FModal();
  if (Modal == FAnnouncedModal || !FMain.Tree) return;
  FAnnouncedModal = Modal;
  for (int I = 0; I < FMain.Tree->ChildCount(); ++I)
    for (AtkStateType S : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE})
      Atk.atk_object_notify_state_change(&Child(FMain, I)->Object, S, !Modal);
}

// A screen reader follows the active window: it hears of the window's activation, then of the
// focus inside it, which it reads as it does a focus that moves.
void TAtkBridge::AnnounceActive(TAtkWindow& W, bool Active) {
  AtkObject* Window = W.Object();
  Atk.atk_object_notify_state_change(Window, ATK_STATE_ACTIVE, Active);
  Atk.g_signal_emit_by_name(Window, Active ? "activate" : "deactivate");
  for (int I = 0; Active && W.Tree && I < W.Tree->ChildCount(); ++I)
    if (W.Tree->States(I).Focused)
      Atk.atk_object_notify_state_change(&Child(W, I)->Object, ATK_STATE_FOCUSED, TRUE);
}

// The box is a second window of the application while it is open, announced as it takes the
// keyboard's focus and as the focus moves in it.
void TAtkBridge::BoxChanged(TAccessibleBox* Box) {
  FOpenBox = Box;
  if (!FContext) return;
  if (Box != FBoxView) {
    if (FBoxView) CloseBox();
    if (Box) OpenBox(*Box);
  }
  if (!FBoxView) return;
  AnnounceStates(FBox);
  if (FBoxView->Active() != FBox.Active) {
    FBox.Active = !FBox.Active;
    AnnounceActive(FBox, FBox.Active);
  }
}

void TAtkBridge::OpenBox(TAccessibleBox& Box) {
  FBoxView = &Box;
  FBox.Tree = &Box;
  FBox.Active = false;
  AddWindow(FBox, ATK_ROLE_ALERT);
  Atk.g_signal_emit_by_name(&FApplication->Object, "children-changed::add",
                            IndexInParent(*FBox.Nodes[0]), FBox.Object());
}

// The box's objects go with it: off the application's list, and freed once the bridge lets go
// of them; those it keeps answer empty.
void TAtkBridge::CloseBox() {
  if (FBox.Active) AnnounceActive(FBox, false);
  const int Index = IndexInParent(*FBox.Nodes[0]);
  FBox.Tree = nullptr;
  FBoxView = nullptr;
  Atk.g_signal_emit_by_name(&FApplication->Object, "children-changed::remove", Index,
                            FBox.Object());
  for (TAtkNode* Node : FBox.Nodes) {
    Node->Owner = nullptr;
    Node->Object.accessible_parent = nullptr;  // never referenced: its unreference would free it
    Atk.g_object_unref(Node);
  }
  FBox.Nodes.clear();
  FBox.Texts.clear();
}

void TAtkBridge::Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) {
  if (FBus) {
    FBus->Prepare(Fds, TimeoutMs);
    return;
  }
  if (FConnecting) {
    Fds.push_back({FConnecting->Pipe[0], POLLIN, 0});
    return;
  }
  if (!FContext) return;
  Atk.g_main_context_prepare(FContext, &FMaxPriority);
  gint Timeout = -1;
  gint Count = 0;
  while ((Count = Atk.g_main_context_query(FContext, FMaxPriority, &Timeout, FPollFds.data(),
                                           static_cast<gint>(FPollFds.size()))) >
         static_cast<gint>(FPollFds.size()))
    FPollFds.resize(static_cast<size_t>(Count));
  FPollFds.resize(static_cast<size_t>(Count));
  for (const GPollFD& F : FPollFds) Fds.push_back({F.fd, static_cast<short>(F.events), 0});
  if (Timeout >= 0 && (TimeoutMs < 0 || Timeout < TimeoutMs)) TimeoutMs = Timeout;
}

void TAtkBridge::Dispatch(const pollfd* Fds) {
  if (FBus) {
    FBus->Dispatch(Fds);
    const std::string Address = FBus->Address();
    if (!Address.empty() || FBus->Over()) FBus.reset();
    if (!Address.empty()) Connect(Address);
    return;
  }
  if (FConnecting) {
    if (!Fds->revents) return;
    // Where the library could not connect, it has said why.
    const bool Connected = FConnecting->Bus != nullptr;
    FConnecting.reset();
    if (Connected) Start();
    // The programs the launcher starts find the bus as they would have.
    if (FAddressSet) unsetenv("AT_SPI_BUS_ADDRESS");
    return;
  }
  if (!FContext) return;
  for (size_t I = 0; I < FPollFds.size(); ++I)
    FPollFds[I].revents = static_cast<gushort>(Fds[I].revents);
  if (Atk.g_main_context_check(FContext, FMaxPriority, FPollFds.data(),
                               static_cast<gint>(FPollFds.size())))
    Atk.g_main_context_dispatch(FContext);
  // The bridge listens to the objects' signals only once it knows that a screen reader wants
  // them, an answer or two after its start. Then a window that had the focus all along is
  // announced as one that takes it.
  const bool Heard = std::any_of(Listeners.begin(), Listeners.end(),
                                 [](const TListener& L) { return L.Hook != 0; });
  if (FAnnounceWhenHeard && Heard) {
    FAnnounceWhenHeard = false;
    if (FBoxView && FBoxView->Active()) {
      FBox.Active = true;
      AnnounceActive(FBox, true);
    } else if (FActive) {
      AnnounceActive(FMain, true);
    }
  }
}

}  // namespace

std::unique_ptr<TDesktopAccessible> TDesktopAccessible::Start(
    TAccessibleTree& Tree, bool Active, std::function<TWindowPlace()> Place,
    std::function<bool()> Modal, std::function<std::string()> DisplayBus) {
  auto Bus = TAccessibilityBus::Find(DisplayBus);
  if (!Bus) return nullptr;
  return std::make_unique<TAtkBridge>(std::move(Bus), Tree, Active, std::move(Place),
                                      std::move(Modal));
}

}  // namespace vcl
