// Finding the desktop's accessibility bus as the platform's own library does, without ever
// making the window wait for it: the environment's AT_SPI_BUS_ADDRESS, the one the display names
// (on X11 the root window's AT_SPI_BUS, which the backend reads), then the session bus's
// org.a11y.Bus, asked for its address once org.a11y.Status says that accessibility is enabled,
// now or later. A bus is taken once it has answered a first call; one that does not answer in
// time is given up, and said so once.
#pragma once

#include <poll.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TAccessibilityBus {
 public:
  virtual ~TAccessibilityBus() = default;

  // Null where nothing names a bus and no session bus runs, where neither can be reached, or
  // where NO_AT_BRIDGE=1 turns screen readers off. DisplayBus, if any, gives the address the
  // display names.
  static std::unique_ptr<TAccessibilityBus> Find(const std::function<std::string()>& DisplayBus);
  // The same from the addresses found: the bus named (probed), else the session bus (asked).
  static std::unique_ptr<TAccessibilityBus> Find(const std::string& Named,
                                                 const std::string& Session);

  // The address of the bus once it has answered; empty before that.
  virtual std::string Address() const = 0;
  // Nothing more will come: the bus was given up, or accessibility is off and cannot be asked.
  virtual bool Over() const = 0;

  // Waited on with the window, as TDesktopAccessible's connections are.
  virtual void Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) = 0;
  virtual void Dispatch(const pollfd* Fds) = 0;
};

// The bridge answers each property of the application's interface (org.a11y.atspi.Application)
// but not Properties.GetAll of them, which browsers of the tree ask: this answers it on the
// bridge's connection to the bus (a DBusConnection), with the toolkit's name and version.
void CompleteApplicationInterface(void* BridgeConnection, const std::string& ToolkitName,
                                  const std::string& Version);

}  // namespace vcl
