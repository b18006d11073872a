// The accessible tree as ATK objects, which the ATK bridge puts on the accessibility bus: an
// application holding one frame (the window) holding the push buttons. The bridge is loaded with
// dlopen and every GLib, GObject and ATK function is called through the table below, so the
// program links none of them; the headers give only the types.
#include "backends/x11/X11Accessible.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <atspi/atspi.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "backends/x11/X11AccessibilityBus.h"
#include "backends/x11/X11Library.h"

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

// Which object a node is: the application, the window, or the child of that index.
constexpr int kApplication = -2;
constexpr int kFrame = -1;

// One ATK object. GObject allocates and zeroes it; its owner sets the fields. The texts it gave
// out last stay with it, valid until it is asked again.
struct TAtkNode {
  AtkObject Object;
  TAtkBridge* Owner;
  int Index;
  std::string* Name;
  std::string* Description;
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

// The bridge starts once the accessibility bus is found and has answered; until then, the
// window's changes are only noted.
class TAtkBridge final : public TX11Accessible {
 public:
  TAtkBridge(std::unique_ptr<TAccessibilityBus> Bus, TAccessibleTree& Tree, TSize ClientSize,
             bool Active, std::function<TPoint()> Origin, std::function<bool()> Modal)
      : FBus(std::move(Bus)),
        FTree(&Tree),
        FClientSize(ClientSize),
        FOrigin(std::move(Origin)),
        FModal(std::move(Modal)),
        FActive(Active) {}
  ~TAtkBridge() override {
    // The bridge keeps its objects to the end of the process; they outlive their owner empty.
    for (TAtkNode* Node : FNodes) Node->Owner = nullptr;
    if (!FNodes.empty()) Root = nullptr;
  }

  void TreeGone() override { FTree = nullptr; }
  void WindowActive(bool Active) override;
  void Changed(int Child, TAccessibleChange Change) override;
  void Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) override;
  void Dispatch(const pollfd* Fds) override;

  // What the objects ask of their owner.
  const char* Name(int Index);
  const char* Description(int Index);
  int ChildCount(int Index) const;
  AtkObject* RefChild(int Index, int Child);
  AtkStateSet* StateSet(int Index) const;
  TRect Extents(int Index, AtkCoordType Coordinates) const;
  AtkObject* RefAt(int X, int Y, AtkCoordType Coordinates);
  bool Press(int Index);

 private:
  bool IsChild(int Index) const { return FTree && Index >= 0 && Index < FTree->ChildCount(); }
  void Start(const std::string& Address);
  TAtkNode* NewNode(GType Type, int Index, AtkRole Role, AtkObject* Parent);
  TAtkNode* Child(int Index);
  void AnnounceActive();
  void AnnounceModal();

  std::unique_ptr<TAccessibilityBus> FBus;  // until the bridge starts
  TAccessibleTree* FTree;
  TSize FClientSize;
  std::function<TPoint()> FOrigin;
  std::function<bool()> FModal;
  std::vector<TAtkNode*> FNodes;  // the application, the frame, then the children by index
  std::vector<TAccessibleStates> FAnnounced;  // the children's states as the bus last heard them
  std::vector<std::unique_ptr<std::string>> FTexts;  // the nodes' names and descriptions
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
  return N.Owner ? N.Owner->Name(N.Index) : "";
}
const gchar* NodeDescription(AtkObject* Object) {
  TAtkNode& N = NodeOf(Object);
  return N.Owner ? N.Owner->Description(N.Index) : nullptr;
}
gint NodeChildCount(AtkObject* Object) {
  TAtkNode& N = NodeOf(Object);
  return N.Owner ? N.Owner->ChildCount(N.Index) : 0;
}
AtkObject* NodeRefChild(AtkObject* Object, gint Child) {
  TAtkNode& N = NodeOf(Object);
  return N.Owner ? N.Owner->RefChild(N.Index, Child) : nullptr;
}
gint NodeIndexInParent(AtkObject* Object) {
  const int Index = NodeOf(Object).Index;
  return Index == kApplication ? -1 : Index == kFrame ? 0 : Index;
}
AtkStateSet* NodeStateSet(AtkObject* Object) {
  TAtkNode& N = NodeOf(Object);
  return N.Owner ? N.Owner->StateSet(N.Index) : Atk.atk_state_set_new();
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
  const TRect R = N.Owner ? N.Owner->Extents(N.Index, Coordinates) : TRect{};
  *X = R.Left;
  *Y = R.Top;
  *Width = R.Width();
  *Height = R.Height();
}
AtkObject* RefAccessibleAtPoint(AtkComponent* Component, gint X, gint Y, AtkCoordType Coordinates) {
  TAtkNode& N = NodeOf(Component);
  return N.Owner && N.Index == kFrame ? N.Owner->RefAt(X, Y, Coordinates) : nullptr;
}

void InitComponent(gpointer Interface, gpointer) {
  auto* I = static_cast<AtkComponentIface*>(Interface);
  I->get_extents = GetExtents;
  I->ref_accessible_at_point = RefAccessibleAtPoint;
}

constexpr char kClick[] = "click";

gboolean DoAction(AtkAction* Action, gint I) {
  TAtkNode& N = NodeOf(Action);
  return I == 0 && N.Owner && N.Owner->Press(N.Index);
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

// The application (a plain object), the frame (a window with a place) and the buttons (with a
// place and an action).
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

TAtkNode* TAtkBridge::NewNode(GType Type, int Index, AtkRole Role, AtkObject* Parent) {
  auto* Node = static_cast<TAtkNode*>(Atk.g_object_new(Type, nullptr));
  Node->Owner = this;
  Node->Index = Index;
  for (std::string** Text : {&Node->Name, &Node->Description})
    *Text = FTexts.emplace_back(std::make_unique<std::string>()).get();
  // Set as fields: the objects live to the end of the process, so the parent needs no reference.
  Node->Object.role = Role;
  Node->Object.accessible_parent = Parent;
  FNodes.push_back(Node);
  return Node;
}

// Loads the bridge and puts the tree on the bus at Address, which the bridge takes from the
// environment: it connects there at once, without asking the session bus or the display again.
void TAtkBridge::Start(const std::string& Address) {
  // Kept loaded to the end: the bridge cannot be unloaded once it has run.
  static void* const Library = dlopen("libatk-bridge-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
  if (!FTree || !Library || (!Atk.atk_bridge_adaptor_init && !Atk.Load(Library))) return;
  const TNodeTypes& Types = NodeTypes();
  InstallUtility();
  AtkObject* Application =
      &NewNode(Types.Application, kApplication, ATK_ROLE_APPLICATION, nullptr)->Object;
  NewNode(Types.Frame, kFrame, ATK_ROLE_FRAME, Application);
  for (int I = 0; I < FTree->ChildCount(); ++I) {
    Child(I);
    FAnnounced.push_back(FTree->States(I));
  }
  Root = Application;
  FContext = Atk.g_main_context_default();
  Atk.g_main_context_acquire(FContext);
  const char* Named = std::getenv("AT_SPI_BUS_ADDRESS");
  const bool Set = !Named || Address != Named;
  if (Set) setenv("AT_SPI_BUS_ADDRESS", Address.c_str(), 1);
  const bool Started = Atk.atk_bridge_adaptor_init(nullptr, nullptr) == 0;
  // The programs the launcher starts find the bus as they would have.
  if (Set) unsetenv("AT_SPI_BUS_ADDRESS");
  if (!Started) {
    FContext = nullptr;
    return;
  }
  CompleteApplicationInterface(Atk.atspi_get_a11y_bus(), ToolkitName(), ToolkitVersion());
  FAnnounceWhenHeard = true;
}

TAtkNode* TAtkBridge::Child(int Index) {
  while (static_cast<int>(FNodes.size()) < Index + 3)
    NewNode(NodeTypes().Button, static_cast<int>(FNodes.size()) - 2, ATK_ROLE_PUSH_BUTTON,
            &FNodes[1]->Object);
  return FNodes[static_cast<size_t>(Index) + 2];
}

const char* TAtkBridge::Name(int Index) {
  if (!FTree) return "";
  std::string& Text = *FNodes[static_cast<size_t>(Index + 2)]->Name;
  if (Index == kApplication) {
    Text = FTree->Name();
    for (char& C : Text) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  } else if (Index == kFrame) {
    Text = FTree->Name();
  } else {
    Text = IsChild(Index) ? FTree->Child(Index).Name : "";
  }
  return Text.c_str();
}

const char* TAtkBridge::Description(int Index) {
  if (!IsChild(Index)) return nullptr;
  std::string& Text = *FNodes[static_cast<size_t>(Index + 2)]->Description;
  Text = FTree->Child(Index).Description;
  return Text.c_str();
}

int TAtkBridge::ChildCount(int Index) const {
  if (!FTree) return 0;
  return Index == kApplication ? 1 : Index == kFrame ? FTree->ChildCount() : 0;
}

AtkObject* TAtkBridge::RefChild(int Index, int Child) {
  AtkObject* Found = nullptr;
  if (Index == kApplication && Child == 0 && FTree)
    Found = &FNodes[1]->Object;
  else if (Index == kFrame && IsChild(Child))
    Found = &this->Child(Child)->Object;
  return Found ? static_cast<AtkObject*>((Atk.g_object_ref)(Found)) : nullptr;
}

AtkStateSet* TAtkBridge::StateSet(int Index) const {
  AtkStateSet* Set = Atk.atk_state_set_new();
  if (!FTree || Index == kApplication) return Set;
  for (AtkStateType S : {ATK_STATE_VISIBLE, ATK_STATE_SHOWING}) Atk.atk_state_set_add_state(Set, S);
  // While a modal box is open the buttons take no action, as a disabled window's do.
  if (Index == kFrame || !FModal())
    for (AtkStateType S : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE})
      Atk.atk_state_set_add_state(Set, S);
  if (Index == kFrame && FActive) Atk.atk_state_set_add_state(Set, ATK_STATE_ACTIVE);
  if (!IsChild(Index)) return Set;
  const TAccessibleStates States = FTree->States(Index);
  for (const TAtkStates& S : kStates)
    if (States.*S.Flag) Atk.atk_state_set_add_state(Set, S.State);
  return Set;
}

// A child's place is its bounds in the client area, which is the window's inside and the frame's
// place; on the screen, from where the window is now.
TRect TAtkBridge::Extents(int Index, AtkCoordType Coordinates) const {
  if (!FTree) return {};
  TRect R;
  if (Index == kFrame) {
    R = {0, 0, FClientSize.Width, FClientSize.Height};
  } else if (IsChild(Index)) {
    R = FTree->Child(Index).Bounds;
  }
  if (Coordinates == ATK_XY_SCREEN) {
    const TPoint O = FOrigin();
    R = {R.Left + O.X, R.Top + O.Y, R.Right + O.X, R.Bottom + O.Y};
  }
  return R;
}

AtkObject* TAtkBridge::RefAt(int X, int Y, AtkCoordType Coordinates) {
  if (!FTree) return nullptr;
  if (Coordinates == ATK_XY_SCREEN) {
    const TPoint O = FOrigin();
    X -= O.X;
    Y -= O.Y;
  }
  for (int I = 0; I < FTree->ChildCount(); ++I)
    if (FTree->Child(I).Bounds.Contains({X, Y}))
      return static_cast<AtkObject*>((Atk.g_object_ref)(&Child(I)->Object));
  return nullptr;
}

// The press runs once the bridge's call has returned, from the launcher's own loop. While a
// modal box is open there is none: it would run when the box closes, long after it was asked.
bool TAtkBridge::Press(int Index) {
  if (!IsChild(Index) || FModal()) return false;
  FTree->DoDefaultAction(Index);
  return true;
}

// Each state that differs from what the bus last heard is announced, for every child: a focus
// move changes two.
void TAtkBridge::Changed(int, TAccessibleChange) {
  if (!FTree || !FContext) return;
  auto Announce = [this](int I, const TAccessibleStates& Was, const TAccessibleStates& Now) {
    for (const TAtkStates& S : kStates)
      if (Now.*S.Flag != Was.*S.Flag)
        Atk.atk_object_notify_state_change(&Child(I)->Object, S.State, Now.*S.Flag);
  };
  AnnounceChangedStates(*FTree, FAnnounced, Announce);
}

void TAtkBridge::WindowActive(bool Active) {
  if (Active == FActive) return;
  FActive = Active;
  if (!FContext) return;
  // A modal box takes the focus as it opens and gives it back once it is closed.
  AnnounceModal();
  if (Active) {
    AnnounceActive();
  } else {
    AtkObject* Frame = &FNodes[1]->Object;
    Atk.atk_object_notify_state_change(Frame, ATK_STATE_ACTIVE, FALSE);
    Atk.g_signal_emit_by_name(Frame, "deactivate");
  }
}

void TAtkBridge::AnnounceModal() {
  const bool Modal = FModal();
  if (Modal == FAnnouncedModal || !FTree) return;
  FAnnouncedModal = Modal;
  for (int I = 0; I < FTree->ChildCount(); ++I)
    for (AtkStateType S : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE})
      Atk.atk_object_notify_state_change(&Child(I)->Object, S, !Modal);
}

// A screen reader follows the active window: it hears of the window's activation, then of the
// focus inside it, which it reads as it does a focus that moves.
void TAtkBridge::AnnounceActive() {
  AtkObject* Frame = &FNodes[1]->Object;
  Atk.atk_object_notify_state_change(Frame, ATK_STATE_ACTIVE, TRUE);
  Atk.g_signal_emit_by_name(Frame, "activate");
  for (int I = 0; FTree && I < FTree->ChildCount(); ++I)
    if (FTree->States(I).Focused)
      Atk.atk_object_notify_state_change(&Child(I)->Object, ATK_STATE_FOCUSED, TRUE);
}

void TAtkBridge::Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) {
  if (FBus) {
    FBus->Prepare(Fds, TimeoutMs);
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
    if (!Address.empty()) Start(Address);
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
    if (FActive) AnnounceActive();
  }
}

}  // namespace

std::unique_ptr<TX11Accessible> TX11Accessible::Start(Display* Dpy, TAccessibleTree& Tree,
                                                      TSize ClientSize, bool Active,
                                                      std::function<TPoint()> Origin,
                                                      std::function<bool()> Modal) {
  auto Bus = TAccessibilityBus::Find(Dpy);
  if (!Bus) return nullptr;
  return std::make_unique<TAtkBridge>(std::move(Bus), Tree, ClientSize, Active, std::move(Origin),
                                      std::move(Modal));
}

}  // namespace vcl
